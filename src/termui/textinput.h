// A single-line text input: insert at the cursor, Backspace/Delete,
// Left/Right/Home/End, Ctrl+Left/Right by word, paste, a character limit, a
// placeholder, horizontal scrolling within its width and a blinking cursor.
#pragma once

#include <string>
#include <vector>

#include "termui/style.h"
#include "termui/termui.h"

namespace termui {

// The cursor's blink: a tick of one input's chain, or, with id 0, the start
// of a new chain (TextInput::Blink) for whichever input gets it.
struct BlinkMsg {
  int id = 0;
  int tag = 0;
};

class TextInput {
 public:
  std::string prompt;
  std::string placeholder;
  // Characters are grapheme clusters (what a person sees as one letter).
  int charLimit = 0;  // in characters; 0 means no limit
  int width = 0;      // display width of the text area; 0 means unlimited
  Style textStyle, placeholderStyle;
  Style cursorStyle = Style().Reverse();

  const std::string& Value() const;
  void SetValue(std::string value);  // cut to charLimit; cursor kept in range
  int Cursor() const;                // in characters
  void SetCursor(int pos);
  void CursorEnd();

  void Focus();
  void Blur();
  bool Focused() const;

  // Edits on a key when focused; advances the blink on its own blink
  // messages. Each returns the next blink command when one is due.
  Cmd<BlinkMsg> Update(const KeyMsg& key);
  Cmd<BlinkMsg> Update(const BlinkMsg& blink);
  std::string View() const;

  // The command that starts the cursor's blinking; the chain of ticks then
  // runs for good (a new Blink replaces it), the cursor lit only while focused.
  static Cmd<BlinkMsg> Blink();

 private:
  std::vector<std::string> chars() const;
  void insert(const std::string& text);
  // The first character shown when the text is wider than `width`, starting
  // from `hint` and keeping the cursor in sight.
  int firstShown(int hint) const;
  Cmd<BlinkMsg> restartBlink();

  std::string value_;
  int cursor_ = 0;
  int offset_ = 0;
  bool focused_ = false;
  bool cursorOn_ = true;
  int id_ = nextId();
  int blinkTag_ = 0;
  static int nextId();
};

}  // namespace termui
