// "pk_framing.js": the frame editor of the configuration page.  CDevice
// shows each logical display of the "/ajaxFrames" answer scaled into the
// container, with its frames as boxes and a row of fields per frame; get()
// gives the layout to store in the endpoint's format (every frame of the
// device, removed ones marked).
#include "web_files_content.h"

namespace webfiles {

// The editor script served as pk_framing.js; its raw string opens with a line break that
// generatedFiles skips. CDevice builds its own copies of the displays and frames, and render
// rebuilds the container from them after every edit. Each display is scaled by min(1, 400/width):
// an 800-wide display gets 0.5, so a frame at left 100 is drawn at 50px. Removed frames stay in
// the data, are not drawn, and get() still returns them flagged. A new frame takes nextId, one
// above the largest Id on any display (1 when there are none), at 0,0 and 64x64.
extern const char kFramingJs[] = R"js(
function CDevice(containerId, data) {
  this.container = document.getElementById(containerId);
  this.data = data || {};
  this.displays = [];
  var list = this.data.displays || [];
  for (var i = 0; i < list.length; ++i) {
    var d = list[i], frames = [];
    for (var k = 0; d.frames && k < d.frames.length; ++k) {
      var f = d.frames[k];
      frames.push({removed: false, Id: f.Id, Name: f.Name, left: f.left, top: f.top, width: f.width, height: f.height});
    }
    this.displays.push({Id: d.Id, Name: d.Name, width: d.width, height: d.height, frames: frames});
  }
  this.render();
}

CDevice.prototype.nextId = function() {
  var id = 1;
  for (var i = 0; i < this.displays.length; ++i)
    for (var k = 0; k < this.displays[i].frames.length; ++k)
      id = Math.max(id, this.displays[i].frames[k].Id + 1);
  return id;
};

CDevice.prototype.get = function() {
  var out = {displays: []};
  for (var i = 0; i < this.displays.length; ++i) {
    var d = this.displays[i], frames = [];
    for (var k = 0; k < d.frames.length; ++k) {
      var f = d.frames[k];
      frames.push({removed: f.removed, Id: f.Id, Name: String(f.Name), left: Number(f.left), top: Number(f.top),
                   width: Number(f.width), height: Number(f.height)});
    }
    out.displays.push({Id: d.Id, frames: frames});
  }
  return out;
};

CDevice.prototype.field = function(frame, key, size) {
  var input = document.createElement('input');
  input.size = size;
  input.value = frame[key];
  var self = this;
  input.onchange = function() { frame[key] = key == 'Name' ? this.value : Number(this.value); self.render(); };
  return input;
};

CDevice.prototype.render = function() {
  if (!this.container) return;
  var self = this;
  this.container.innerHTML = '';
  for (var i = 0; i < this.displays.length; ++i) {
    var d = this.displays[i];
    var box = document.createElement('div');
    box.className = 'clsFrmDisplay';
    var title = document.createElement('p');
    title.textContent = d.Name + ' (' + d.width + ' x ' + d.height + ')';
    box.appendChild(title);
    var scale = d.width > 0 ? Math.min(1, 400 / d.width) : 1;
    var area = document.createElement('div');
    area.className = 'clsFrmArea';
    area.style.position = 'relative';
    area.style.width = Math.round(d.width * scale) + 'px';
    area.style.height = Math.round(d.height * scale) + 'px';
    area.style.border = '1px solid #000';
    var table = document.createElement('table');
    table.border = 1;
    for (var k = 0; k < d.frames.length; ++k) {
      var f = d.frames[k];
      if (f.removed) continue;
      var frame = document.createElement('div');
      frame.className = 'clsFrmFrame';
      frame.style.position = 'absolute';
      frame.style.left = Math.round(f.left * scale) + 'px';
      frame.style.top = Math.round(f.top * scale) + 'px';
      frame.style.width = Math.round(f.width * scale) + 'px';
      frame.style.height = Math.round(f.height * scale) + 'px';
      frame.style.border = '1px dashed #2060A0';
      frame.textContent = f.Name;
      area.appendChild(frame);
      var row = table.insertRow(-1);
      row.insertCell(-1).textContent = f.Id;
      var keys = [['Name', 12], ['left', 4], ['top', 4], ['width', 4], ['height', 4]];
      for (var n = 0; n < keys.length; ++n) row.insertCell(-1).appendChild(this.field(f, keys[n][0], keys[n][1]));
      var remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = '-';
      remove.onclick = (function(frm) { return function() { frm.removed = true; self.render(); }; })(f);
      row.insertCell(-1).appendChild(remove);
    }
    box.appendChild(area);
    box.appendChild(table);
    var add = document.createElement('button');
    add.type = 'button';
    add.textContent = '+';
    add.onclick = (function(disp) {
      return function() {
        var id = self.nextId();
        disp.frames.push({removed: false, Id: id, Name: 'frame' + id, left: 0, top: 0, width: 64, height: 64});
        self.render();
      };
    })(d);
    box.appendChild(add);
    this.container.appendChild(box);
  }
};
)js";

} // namespace webfiles
