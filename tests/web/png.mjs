// Reads the PNG files the native program writes (8-bit RGB or RGBA, not interlaced) into RGBA
// bytes, and compares two pictures pixel by pixel.
import fs from 'node:fs';
import zlib from 'node:zlib';

export function readPng(file) {
  return decodePng(fs.readFileSync(file), file);
}

// The same from the bytes of a PNG (a screenshot the browser gives); `what` names it in errors.
export function decodePng(bytes, what = 'PNG') {
  const file = what;
  let at = 8;
  let width = 0, height = 0, colourType = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error(`${file}: not 8-bit RGB(A)`);
      colourType = body[9];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) rgba[i * 4 + k] = rows[i * channels + k];
  }
  return { width, height, rgba };
}

// The share of pixels whose red, green and blue each differ by at most `tolerance`.
export function matchingShare(a, b, tolerance) {
  if (a.length !== b.length) throw new Error(`pictures of ${a.length} and ${b.length} bytes`);
  let matching = 0;
  const pixels = a.length / 4;
  for (let i = 0; i < pixels; ++i) {
    const o = i * 4;
    if (Math.abs(a[o] - b[o]) <= tolerance && Math.abs(a[o + 1] - b[o + 1]) <= tolerance &&
        Math.abs(a[o + 2] - b[o + 2]) <= tolerance) ++matching;
  }
  return matching / pixels;
}
