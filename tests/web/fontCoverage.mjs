// Which characters a TrueType font has glyphs for, from its cmap table
// (formats 4 and 12, the ones a Unicode font carries).
import fs from 'node:fs';

function cmapLookup(font) {
  const view = new DataView(font.buffer, font.byteOffset, font.byteLength);
  const tables = view.getUint16(4);
  let cmap = -1;
  for (let i = 0; i < tables; ++i) {
    const entry = 12 + i * 16;
    if (String.fromCharCode(...font.subarray(entry, entry + 4)) === 'cmap') cmap = view.getUint32(entry + 8);
  }
  if (cmap < 0) throw new Error('the font has no cmap table');
  const subtables = [];
  for (let i = 0; i < view.getUint16(cmap + 2); ++i) {
    const record = cmap + 4 + i * 8;
    const platform = view.getUint16(record);
    const encoding = view.getUint16(record + 2);
    const at = cmap + view.getUint32(record + 4);
    const unicode = platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10));
    if (unicode) subtables.push({ at, format: view.getUint16(at) });
  }
  const lookups = subtables.map(({ at, format }) => {
    if (format === 12) {
      const groups = view.getUint32(at + 12);
      return (c) => {
        for (let g = 0; g < groups; ++g) {
          const start = view.getUint32(at + 16 + g * 12);
          const end = view.getUint32(at + 20 + g * 12);
          if (c >= start && c <= end) return view.getUint32(at + 24 + g * 12) + (c - start);
        }
        return 0;
      };
    }
    if (format === 4) {
      const segments = view.getUint16(at + 6) / 2;
      const ends = at + 14;
      const starts = ends + segments * 2 + 2;
      const deltas = starts + segments * 2;
      const ranges = deltas + segments * 2;
      return (c) => {
        for (let s = 0; s < segments; ++s) {
          if (view.getUint16(ends + s * 2) < c) continue;
          const start = view.getUint16(starts + s * 2);
          if (start > c) return 0;
          const delta = view.getInt16(deltas + s * 2);
          const range = view.getUint16(ranges + s * 2);
          if (range === 0) return (c + delta) & 0xFFFF;
          const glyph = view.getUint16(ranges + s * 2 + range + (c - start) * 2);
          return glyph === 0 ? 0 : (glyph + delta) & 0xFFFF;
        }
        return 0;
      };
    }
    return () => 0;
  });
  return (c) => lookups.some((lookup) => lookup(c) !== 0);
}

// The code points among `wanted` that the font file has no glyph for.
export function missingGlyphs(fontPath, wanted) {
  const has = cmapLookup(fs.readFileSync(fontPath));
  return wanted.filter((c) => !has(c));
}
