// sha1(text): the SHA-1 of the text's UTF-8 bytes as 40 lower-case hex
// digits, for pages that compare a typed text with a stored digest.
function sha1(sText) {
  var aBytes = unescape(encodeURIComponent(String(sText)));
  var iLen = aBytes.length;
  var aWords = [];
  for (var i = 0; i < iLen; i++) aWords[i >> 2] |= (aBytes.charCodeAt(i) & 0xff) << (24 - (i % 4) * 8);
  aWords[iLen >> 2] |= 0x80 << (24 - (iLen % 4) * 8);
  var iBlocks = ((iLen + 8) >> 6) + 1;
  for (i = (iLen >> 2) + 1; i < iBlocks * 16; i++) aWords[i] = aWords[i] | 0;
  aWords[iBlocks * 16 - 1] = iLen * 8;
  aWords[iBlocks * 16 - 2] = Math.floor(iLen / 0x20000000);

  function rol(x, n) { return (x << n) | (x >>> (32 - n)); }
  var h0 = 0x67452301, h1 = 0xefcdab89, h2 = 0x98badcfe, h3 = 0x10325476, h4 = 0xc3d2e1f0;
  var w = new Array(80);
  for (var b = 0; b < iBlocks * 16; b += 16) {
    var a = h0, bb = h1, c = h2, d = h3, e = h4;
    for (var t = 0; t < 80; t++) {
      w[t] = t < 16 ? aWords[b + t] | 0 : rol(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
      var f, k;
      if (t < 20) { f = (bb & c) | (~bb & d); k = 0x5a827999; }
      else if (t < 40) { f = bb ^ c ^ d; k = 0x6ed9eba1; }
      else if (t < 60) { f = (bb & c) | (bb & d) | (c & d); k = 0x8f1bbcdc; }
      else { f = bb ^ c ^ d; k = 0xca62c1d6; }
      var tmp = (rol(a, 5) + f + e + k + w[t]) | 0;
      e = d; d = c; c = rol(bb, 30); bb = a; a = tmp;
    }
    h0 = (h0 + a) | 0; h1 = (h1 + bb) | 0; h2 = (h2 + c) | 0; h3 = (h3 + d) | 0; h4 = (h4 + e) | 0;
  }
  var sHex = "";
  var aH = [h0, h1, h2, h3, h4];
  for (i = 0; i < 5; i++) sHex += ("0000000" + (aH[i] >>> 0).toString(16)).slice(-8);
  return sHex;
}
