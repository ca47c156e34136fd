// The configuration page's lists in a real browser, on a sign of its own
// whose work directory holds what they offer: a picture, a system picture
// and a warning template, a voice of the speech engine and a dial-up
// configuration template.  Each list offers those, the default display the
// logical displays of the display configuration, and the sound output the
// default device.
import { test } from './time_limit.mjs';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ownSign } from './own_sign.mjs';
import { browserPages, logIn } from './sign.mjs';
import { kTinyPng } from './tiny_png.mjs';

const kTech = { user: 'tech', password: 'tech-Pass1' };

const withPage = browserPages();
const sign = ownSign('lists', {
  prepare(work) {
    // The maker's service account sees every section; the speech, mobile
    // and calamity sections need their features.  A stored SHA-1 is the
    // legacy form the users store still takes.
    const hash = createHash('sha1').update(kTech.password).digest('hex');
    writeFileSync(join(work, 'cfg.xml'),
                  '<?xml version="1.0"?><ovra><serverConnection ena="false"/><basic bidMig="true" audioEna="true" mobileEna="true" ' +
                  `calamityModeEna="true"/><users><user name="${kTech.user}" role="73" rights="16777215" ` +
                  `pwMatchRules="true" passphraseCipher="${hash}"/></users></ovra>`);
    writeFileSync(join(work, 'stop.png'), kTinyPng);
    mkdirSync(join(work, 'Images'));
    writeFileSync(join(work, 'Images', 'wait.png'), kTinyPng);
    writeFileSync(join(work, 'Images', 'warn.svg'),
                  '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><text id="idWarnMessage"/></svg>');
    mkdirSync(join(work, 'tts', 'nuance', 'doc', 'languages', 'de-DE', 'anna'), { recursive: true });
    mkdirSync(join(work, 'mobile'));
    writeFileSync(join(work, 'mobile', 'wvdial.conf.0'), '[Dialer Defaults]\nModem = <device>\n');
  },
});

test('every list of the configuration page offers what the sign holds', () => withPage(async (page) => {
  await logIn(page, kTech, sign.base);
  await page.goto(`${sign.base}/config.html`);
  const options = (name) => page.locator(`select[name="${name}"]`).first().locator('option')
    .evaluateAll((all) => all.map((o) => o.textContent));
  // The logical displays as the display configuration reports them.
  const layout = await page.evaluate(async () => (await fetch('/ajaxFrames', {
    method: 'POST', body: JSON.stringify({ framedata: 'load' }),
  })).json());
  const displays = layout.displays.map((d) => d.Name);
  assert.ok(displays.length > 0);
  assert.deepEqual(await options('drpDwnFrameSelection'), displays);
  assert.deepEqual(await options('cfgEpdcWaitIcon'), ['', 'wait.png', 'warn.svg']);
  assert.deepEqual(await options('fbCusSrvImgDua0'), ['', 'stop.png']);
  assert.deepEqual(await options('cfgCalModeRefImage'), ['', 'warn.svg']);
  assert.deepEqual(await options('nuanVoices'), ['anna_(de-DE)']);
  assert.equal((await options('cfgSndOutDevice')).at(-1), 'default');
  assert.deepEqual(await options('cfgMobileCfgTemplateFile'), ['wvdial.conf.0']);
}));
