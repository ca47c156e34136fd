// A 2 by 2 grey-scale PNG that decodes: a picture the sign keeps.  (The
// sign removes a picture it cannot decode soon after it arrives.)
export const kTinyPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAAAAABX3VL4AAAADklEQVR4nGNg+M/A8B8ABQEB/11pNdkAAAAASUVORK5CYII=', 'base64');
