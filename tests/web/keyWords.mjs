// BIOS key words for the scripted PC, as web_reference takes them.
// The key's word, with the Shift (02) or Ctrl (04) held.
export const word = (value, held = 0) => `${value.toString(16)}:${held.toString(16)}`;
export const SPACE = word(0x3920);
export const LOWER_E = word(0x1265);
export const F1 = word(0x3B00);
export const ESC = word(0x011B);
export const CTRL_C = word(0x2E03, 0x04);
export const CTRL_END = word(0x75E0, 0x04);
export const DOWN = word(0x50E0);
export const TAB = word(0x0F09);
export const INSERT = word(0x52E0);

