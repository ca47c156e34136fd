// The board record as the sign keeps it in its work directory, read from
// its bytes: "OVBI", a version byte, fixed little-endian fields (texts with
// a two-byte length first) and the SHA-1 of everything before it.  Only the
// version the sign writes is read.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';

const kDigest = 20;
const kVersion = 3;

export function readBoardRecord(path) {
  const bytes = readFileSync(path);
  assert.ok(bytes.length > 5 + kDigest, `board record of ${bytes.length} bytes`);
  const body = bytes.subarray(0, bytes.length - kDigest);
  assert.equal(body.toString('latin1', 0, 4), 'OVBI');
  assert.deepEqual(createHash('sha1').update(body).digest(), bytes.subarray(body.length), 'record digest');
  assert.equal(body[4], kVersion, 'record version');

  let at = 5;
  const take = (size, read) => { const v = read(at); at += size; return v; };
  const u8 = () => take(1, (i) => body.readUInt8(i));
  const i8 = () => take(1, (i) => body.readInt8(i));
  const u16 = () => take(2, (i) => body.readUInt16LE(i));
  const i16 = () => take(2, (i) => body.readInt16LE(i));
  const u32 = () => take(4, (i) => body.readUInt32LE(i));
  const u64 = () => take(8, (i) => body.readBigUInt64LE(i));
  const text = () => { const n = u16(); return take(n, (i) => body.toString('latin1', i, i + n)); };

  const record = { port: [] };
  for (let p = 0; p < 4; ++p)
    record.port.push({ displayId: u64(), vcom: i16(), waveform: text(), wtwfWaveform: text(), epdcSerial: u32() });
  Object.assign(record, {
    hardwareConfigIndex: u8(), baseRevision: u32(), heatingType: u32(), mobileConfigFile: text(),
    testIface: text(), customer: text(), deprecatedSwitches: u16(), deviceSerial: u32(), baseSerial: u32(),
    powerBackupSerial: u32(), lcdActive: u8() !== 0, lcdSpiDevice: text(), lcdSpiSpeedHz: u32(),
    lcdRotate: u8() !== 0, lcdTopOffset: i8(),
  });
  record.currentOffset_mA = [];
  record.currentFactor_m = [];
  for (let s = 0; s < 2; ++s) {
    record.currentOffset_mA.push(i16());
    record.currentFactor_m.push(u16());
  }
  record.heatingResistance_mOhm = u32();
  record.mobileSignalTimeout_s = u8();
  assert.equal(at, body.length, 'record fields end where the digest starts');
  return record;
}
