// A right-click menu over the thumbnails of the images page.  Each
// thumbnail sits in a division of class "clsCtxMenu" whose id is the file
// name; a system image's picture has an alternative text beginning with
// "Images/".  The entries call the page's own functions, so the menu does
// exactly what the tile's buttons do.
j(function() {
  if (!j.contextMenu) return;
  function frameOf(oDiv) {
    // The tile's frame drop-down: the first select in the tile's table.
    var oTile = j(oDiv).closest("table");
    var oSelect = oTile.find("select").first();
    return oSelect.length ? oSelect.val() : "0";
  }
  j.contextMenu({
    selector: ".clsCtxMenu",
    callback: function(sKey) {
      var oDiv = this.get(0);
      var sImg = oDiv.id;
      var bSys = (j(oDiv).find("img").attr("alt") || "").indexOf("Images/") == 0;
      if (sKey == "show") showImage(sImg, frameOf(oDiv));
      else if (sKey == "rotate") rotateImage(sImg);
      else if (sKey == "toSys") toSysImage(sImg);
      else if (sKey == "remove" && confirm("remove " + sImg + "?")) removeImage(sImg, bSys);
    },
    items: {
      show: {name: "show"},
      rotate: {name: "rotate", disabled: function() { return !/\.png$/i.test(this.get(0).id); }},
      toSys: {name: "use as system image", disabled: function() {
        return (this.find("img").attr("alt") || "").indexOf("Images/") == 0;
      }},
      remove: {name: "remove"}
    }
  });
});
