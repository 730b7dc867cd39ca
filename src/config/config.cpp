// Reading, checking and locating the preferences file, and creating it from
// the template (system_*.cpp holds the template and the terminal rule).
//
// The TOML document is parsed by toml++ (without exceptions: its errors become
// values here) and decoded by hand, because the decoding rules are our own:
// a key matches a field exactly or, failing that, without regard to case; and
// every key of the file is recorded in file order so that the first one that
// filled nothing can be reported by its dotted path.
#include "config/config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <unordered_map>

// Built by GCC with NDEBUG, toml++'s assertions and assumptions are no-ops:
// where a file breaks one (a date-time whose time starts with a letter), the
// reader goes on and finds the error itself. A compiler that has
// __builtin_assume would make them undefined behaviour.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "base/path.h"
#include "base/quote.h"
#include "base/text.h"
#include "base/utf8.h"
#include "config/config_internal.h"
#include "config/system.h"
#include "platform/env.h"
#include "platform/files.h"

namespace config {

std::int64_t Config::RecentLimit() const {
  if (!Recent) return 5;
  return std::max<std::int64_t>(*Recent, 0);
}

namespace {

// The template is under 2 KB; a file far beyond this is no preferences file
// (or names a device by mistake).
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// How deep a preferences file may nest: its own keys need three levels
// ([[ubicaciones]], one of its tables, a key), and the TOML reader recurses
// once per level while it builds, finishes and frees the tree, so a file of
// thousands of levels (30,000 fit in the size cap) would exhaust a 1 MB
// stack, the default on Windows, before any check of ours could run.
constexpr std::size_t kMaxNesting = 64;

// The line where `text` first nests deeper than kMaxNesting, or 0 when it
// never does. A cheap scan that knows only what nests in TOML: the names of
// a table header, the names of a dotted key (inside inline tables too), and
// each inline table or array that a value opens. Strings and comments are
// skipped whole, so their dots and brackets count for nothing. It may count
// a level more than the reader builds, never one less; syntax is the
// reader's job.
std::size_t tooDeepAt(std::string_view text) {
  struct Open {
    char kind;          // '[' or '{'
    std::size_t level;  // the level outside it
  };
  std::vector<Open> open;
  std::size_t header = 0;  // the levels of the current table header
  std::size_t level = 0;
  std::size_t line = 1;
  bool lineStart = true;                                     // only blanks so far on a line outside any value
  bool inKey = true;                                         // reading a key, whose dots are levels
  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte-order mark

  auto tripleAt = [&](std::size_t at, char q) {
    return text.size() - at >= 3 && text[at] == q && text[at + 1] == q && text[at + 2] == q;
  };
  // Skips the string that starts at text[i], a multi-line one included.
  auto skipString = [&] {
    const char q = text[i];
    const bool triple = tripleAt(i, q);
    i += triple ? 3 : 1;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\\' && q == '"') {
        if (i + 1 < text.size() && text[i + 1] == '\n') ++line;
        i += 2;
      } else if (c == q && (!triple || tripleAt(i, q))) {
        i += triple ? 3 : 1;
        // Up to two more quotes still belong to a multi-line string.
        for (int extra = 0; triple && extra < 2 && i < text.size() && text[i] == q; ++extra) ++i;
        return;
      } else if (c == '\n') {
        if (!triple) return;  // an unclosed string ends with its line
        ++line;
        ++i;
      } else {
        ++i;
      }
    }
  };
  auto deeper = [&] { return ++level > kMaxNesting; };

  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      lineStart = false;
      skipString();
      continue;
    }
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    ++i;
    switch (c) {
      case '\n':
        ++line;
        if (open.empty()) {
          level = header;
          lineStart = inKey = true;
        }
        break;
      case ' ':
      case '\t':
      case '\r': break;
      case '[':
        if (lineStart) {
          // A table header: one level per name, one more for [[an array]].
          header = 1;
          if (i < text.size() && text[i] == '[') {
            ++header;
            ++i;
          }
          while (i < text.size() && text[i] != ']' && text[i] != '\n') {
            if (text[i] == '"' || text[i] == '\'') {
              skipString();
            } else {
              header += text[i] == '.';
              ++i;
            }
          }
          if (header > kMaxNesting) return line;
          level = header;
          lineStart = inKey = false;
          break;
        }
        [[fallthrough]];
      case '{':
        open.push_back({c, level});
        if (deeper()) return line;
        lineStart = false;
        inKey = c == '{';
        break;
      case ']':
      case '}':
        if (!open.empty()) {
          level = open.back().level;
          open.pop_back();
        }
        inKey = false;
        break;
      case ',':
        if (!open.empty()) {
          level = open.back().level + 1;
          inKey = open.back().kind == '{';
        }
        break;
      case '.':
        if (inKey && deeper()) return line;
        break;
      case '=':
        if (inKey) {
          inKey = false;
          if (deeper()) return line;
        }
        break;
      default: lineStart = false; break;
    }
  }
  return 0;
}

// What the TOML reader must never be shown. toml++ 3.3 asks of a code point
// whether it is a blank beyond ASCII, and for U+00A1 to U+0499, U+2C5E to
// U+3057 (U+3000 aside) and U+FB26 to U+FEFE that test runs into
// __builtin_unreachable: undefined behaviour, which "ubicación = 1" reaches.
// It asks it of every code point it meets outside a string; of each one
// from the start of a bare value up to a blank, a comma, a closing bracket
// or a "#", quotes included (it scans a number or a date ahead before it
// judges it); and inside a multi-line basic string, of the one after a
// backslash, of the one after the blanks that follow a backslash, and of the
// first one after a line-ending backslash. TOML holds nothing but ASCII
// outside strings and comments, and an escape is a backslash and an ASCII
// character, so all of these are refused before the reader sees them, with
// their own line and column; all but the last, which is valid TOML and goes
// to the reader as its \u escape, the same text. Bytes that are not UTF-8 are
// refused here too, where the position can be told exactly.
struct Refusal {
  std::size_t line;
  std::size_t column;
  std::string why;
};

// A character that the reader gets as its escape: from `column` on (the
// reader's count), columns of `line` stand `extra` further right than in
// the file.
struct Widening {
  std::size_t line;
  std::size_t column;  // the escape's first column in the reader's text
  std::size_t extra;
};

struct Screened {
  std::string text;  // what the reader gets
  std::vector<Widening> widened;
  std::optional<Refusal> refusal;

  // The file's column for a column of the reader's text.
  std::size_t fileColumn(std::size_t line, std::size_t column) const {
    std::size_t shift = 0;  // of the escapes wholly left of `column`
    for (const Widening& w : widened) {
      if (w.line != line || w.column > column) continue;
      if (column <= w.column + w.extra) return w.column - shift;  // inside the escape: its character
      shift += w.extra;
    }
    return column - shift;
  }
};

constexpr std::string_view kNotUtf8 = "el archivo no está en UTF-8";
constexpr std::string_view kBadEscape =
    "secuencia de escape no válida: entre comillas dobles cada \\ empieza un escape; escribe las rutas entre "
    "comillas simples ('C:\\dev') o dobla cada \\";
constexpr std::string_view kLineEndingBackslash =
    "tras la \\ que continúa un texto en la línea siguiente solo puede venir el final de la línea";

std::string hexByte(unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[b >> 4] + kHex[b & 0xF];
}

// Why a character that is not ASCII cannot stand outside quotes, where a key
// or a value would.
std::string outsideQuotes(char32_t cp, std::string_view bytes, bool inKey) {
  std::string shown = base::Quote(bytes);
  if (!base::IsPrintable(cp)) {
    return "carácter invisible " + shown + " fuera de comillas: entre los elementos solo valen espacios y tabuladores";
  }
  if (inKey) return "una clave no puede llevar " + shown + ": las claves se escriben sin tildes, como ubicacion";
  return shown + " fuera de comillas: los textos van entre comillas, como \"cursor\"";
}

class Screen {
 public:
  explicit Screen(std::string_view text) : text_(text) {}

  Screened run() {
    if (text_.starts_with("\xEF\xBB\xBF")) i_ = 3;  // the byte-order mark, which the reader skips uncounted
    std::vector<char> open;                         // the arrays and inline tables a value opened
    bool inHeader = false;
    bool inKey = true;
    bool lineStart = true;
    while (i_ < text_.size() && !out_.refusal) {
      const char c = text_[i_];
      if (static_cast<unsigned char>(c) >= 0x80) {
        const base::Rune r = base::DecodeRune(text_, i_);
        refuse(r.valid ? outsideQuotes(r.cp, text_.substr(i_, r.size), inKey || inHeader) : notUtf8());
        break;
      }
      if (c == '"' || c == '\'') {
        string();
        lineStart = false;
        continue;
      }
      if (c == '#') {
        comment();
        continue;
      }
      if (!inKey && !inHeader && !structural(c)) {
        bareValue();
        lineStart = false;
        continue;
      }
      step(1);
      switch (c) {
        case '\n':
          if (open.empty()) inKey = lineStart = true;
          break;
        case ' ':
        case '\t':
        case '\r': break;
        case '[':
          if (lineStart && open.empty()) {
            inHeader = true;
            if (at(0) == '[') step(1);  // [[an array of tables]]
          } else {
            open.push_back('[');
            inKey = false;
          }
          break;
        case '{':
          open.push_back('{');
          inKey = true;
          break;
        case ']':
        case '}':
          if (inHeader && c == ']') {
            inHeader = false;
          } else if (!open.empty()) {
            open.pop_back();
          }
          inKey = false;
          break;
        case ',':
          if (!open.empty()) inKey = open.back() == '{';
          break;
        case '=': inKey = false; break;
        default: break;
      }
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') lineStart = false;
    }
    out_.text.append(text_.substr(copied_));
    return std::move(out_);
  }

 private:
  char at(std::size_t ahead) const { return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0'; }

  // What ends a bare value for the reader: a blank, a comma, a closing
  // bracket or a comment.
  static bool endsBareValue(char c) {
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case '\v':
      case '\f':
      case ',':
      case ']':
      case '}':
      case '#': return true;
      default: return false;
    }
  }

  // What can stand where a value starts without starting a bare one.
  static bool structural(char c) {
    return endsBareValue(c) || c == '[' || c == '{' || c == '=' || c == '"' || c == '\'';
  }

  // A value that starts with no quote nor bracket: a number, a date, a
  // boolean or a mistake. The reader scans it ahead up to a blank, a comma,
  // a closing bracket or a "#", over quotes and opening brackets too, before
  // it judges it, so a character beyond ASCII anywhere up to there is refused
  // here: at the first quote when one came before it (1"é" is a number with
  // something glued to it), else where it stands.
  void bareValue() {
    std::optional<Refusal> quote;
    while (i_ < text_.size()) {
      const char c = text_[i_];
      if (endsBareValue(c)) return;
      if (static_cast<unsigned char>(c) >= 0x80) {
        const base::Rune r = base::DecodeRune(text_, i_);
        if (!r.valid) {
          refuse(notUtf8());
        } else if (quote) {
          out_.refusal = std::move(quote);
        } else {
          refuse(outsideQuotes(r.cp, text_.substr(i_, r.size), false));
        }
        return;
      }
      if ((c == '"' || c == '\'') && !quote) {
        quote = Refusal{line_, column_, "sobra " + base::Quote(std::string_view(&text_[i_], 1)) + " después del valor"};
      }
      step(1);
    }
  }

  // Moves past `bytes` bytes that make one character.
  void step(std::size_t bytes) {
    if (text_[i_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    i_ += bytes;
  }

  // Moves past the character at i_, which may be any; false (and refused)
  // when it is not UTF-8.
  bool stepChecked() {
    const base::Rune r = base::DecodeRune(text_, i_);
    if (!r.valid) {
      refuse(notUtf8());
      return false;
    }
    step(r.size);
    return true;
  }

  std::string notUtf8() const {
    return std::string(kNotUtf8) + " (byte " + hexByte(static_cast<unsigned char>(text_[i_])) +
           "): guárdalo con la codificación UTF-8";
  }

  void refuse(std::string why) { out_.refusal = Refusal{line_, column_, std::move(why)}; }

  void comment() {
    while (i_ < text_.size() && text_[i_] != '\n') {
      if (!stepChecked()) return;
    }
  }

  // The string that starts at i_, up to its end: its closing quotes, the end
  // of its line for one that is not multi-line (where the reader stops), or
  // the end of the file.
  void string() {
    const char q = text_[i_];
    const bool multiLine = at(1) == q && at(2) == q;
    for (int k = multiLine ? 3 : 1; k > 0; --k) step(1);
    while (i_ < text_.size()) {
      const char c = text_[i_];
      if (c == q) {
        if (!multiLine) {
          step(1);
          return;
        }
        if (at(1) == q && at(2) == q) {
          // Up to two more quotes still belong to the string.
          for (int k = 0; k < 5 && at(0) == q; ++k) step(1);
          return;
        }
        step(1);
      } else if (c == '\n' && !multiLine) {
        return;
      } else if (c == '\\' && q == '"') {
        step(1);
        if (multiLine) {
          if (!multiLineEscape()) return;
        } else if (i_ < text_.size() && text_[i_] != '\n' && !stepChecked()) {
          return;
        }
      } else if (!stepChecked()) {
        return;
      }
    }
  }

  // After a backslash in a multi-line basic string: moves past the escape's
  // character, or past a line-ending backslash's blanks and line breaks and
  // the first character after them. False when refused.
  bool multiLineEscape() {
    std::size_t blanks = 0;
    while (at(blanks) == ' ' || at(blanks) == '\t') ++blanks;
    const char next = at(blanks);
    if (next == '\n' || (next == '\r' && at(blanks + 1) == '\n')) {
      while (at(0) == ' ' || at(0) == '\t' || at(0) == '\n' || (at(0) == '\r' && at(1) == '\n')) step(1);
      if (i_ < text_.size() && static_cast<unsigned char>(text_[i_]) >= 0x80) return widen();
      return true;
    }
    for (std::size_t k = 0; k < blanks; ++k) step(1);
    if (i_ >= text_.size()) return true;
    if (static_cast<unsigned char>(text_[i_]) >= 0x80) {
      if (!base::DecodeRune(text_, i_).valid) {
        refuse(notUtf8());
      } else {
        refuse(std::string(blanks == 0 ? kBadEscape : kLineEndingBackslash));
      }
      return false;
    }
    // An ASCII escape (or blanks and text, which the reader refuses).
    if (blanks == 0) step(1);
    return true;
  }

  // Hands the character at i_ to the reader as its \u or \U escape.
  bool widen() {
    const base::Rune r = base::DecodeRune(text_, i_);
    if (!r.valid) {
      refuse(notUtf8());
      return false;
    }
    char escape[16];
    const int n = r.cp < 0x10000 ? std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(r.cp))
                                 : std::snprintf(escape, sizeof escape, "\\U%08X", static_cast<unsigned>(r.cp));
    out_.text.append(text_.substr(copied_, i_ - copied_));
    out_.text.append(escape, static_cast<std::size_t>(n));
    out_.widened.push_back(Widening{line_, column_ + shift(), static_cast<std::size_t>(n) - 1});
    step(r.size);
    copied_ = i_;
    return true;
  }

  // How far right the reader's columns stand on the current line.
  std::size_t shift() const {
    std::size_t s = 0;
    for (const Widening& w : out_.widened) s += w.line == line_ ? w.extra : 0;
    return s;
  }

  std::string_view text_;
  std::size_t i_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
  std::size_t copied_ = 0;  // the bytes of text_ already in out_.text
  Screened out_;
};

// The reader's messages in Spanish. Its description reads "Error while
// parsing <scope>: <what>"; each rule matches a scope (or any, when empty)
// and a piece of <what> (or any), and the first that matches gives the text,
// in which "{}" stands for what the file holds at the error's position.
struct Translation {
  std::string_view scope;
  std::string_view english;
  std::string_view spanish;
};

constexpr std::string_view kEndOfLine = "el final de la línea";
constexpr std::string_view kUnclosedText = "falta la comilla que cierra el texto";

constexpr Translation kTranslations[] = {
    {"", "expected '='", "se esperaba \"=\" después de la clave, no {}"},
    {"", "expected value, saw", "falta el valor después de \"=\""},
    {"", "could not determine value type",
     "valor no válido: los textos van entre comillas, como \"cursor\", y los "
     "booleanos son true o false"},
    {"", "interpret", "valor no válido: los textos van entre comillas, como \"cursor\""},
    {"unicode scalar sequence", "hex digit", kBadEscape},
    {"unicode scalar sequence", "", "la secuencia \\u o \\U no nombra un carácter Unicode"},
    {"", "escape sequence", kBadEscape},
    {"", "line-ending backslash", kLineEndingBackslash},
    {"string", "end-of-file", kUnclosedText},
    {"literal string", "end-of-file", kUnclosedText},
    {"array", "end-of-file", "falta el \"]\" que cierra la lista"},
    {"inline table", "end-of-file", "falta la \"}\" que cierra la tabla"},
    {"", "end-of-file", "el archivo se acaba antes de terminar el valor"},
    {"", "brackets must be contiguous", "los corchetes dobles van juntos, como en [[ubicaciones]]"},
    {"", "blank bare keys", "la sección tiene un nombre vacío"},
    {"table header", "expected ']'", "se esperaba \"]\" al final del nombre de la sección, no {}"},
    {"", "expected value or closing ']', saw comma", "sobra una coma en la lista"},
    {"", "closing ']'", "se esperaba una coma o \"]\" en la lista, no {}"},
    {"", "dangling comma", "sobra la coma antes de \"}\""},
    {"", "closing '}', saw comma", "sobra una coma en la tabla"},
    {"", "closing '}'", "se esperaba una coma o \"}\" en la tabla, no {}"},
    {"", "expected a comment or whitespace", "sobra {} al final de la línea (un comentario empieza por \"#\")"},
    {"", "value-terminator", "sobra {} después del valor"},
    {"", "expected keys, tables, whitespace or comments", "se esperaba una clave, una sección o un comentario, no {}"},
    {"", "bare key starting character", "se esperaba el nombre de una clave, no {}"},
    {"", "after '\\r'", "retorno de carro (\\r) sin salto de línea detrás"},
    {"", "control character", "carácter de control {} no permitido"},
    {"", "vertical tabs", "carácter de control {} no permitido"},
    {"", "surrogates", "sustituto UTF-16 (U+D800 a U+DFFF) no permitido"},
    {"", "expected space or tab", "entre los elementos solo valen espacios y tabuladores, no {}"},
    {"boolean", "", "un booleano se escribe true o false, en minúsculas"},
    {"", "not representable in 64 bits", "número demasiado grande"},
    {"", "leading zeroes", "un número no puede empezar por 0"},
    {"decimal integer", "", "número no válido"},
    {"hexadecimal integer", "", "número no válido"},
    {"octal integer", "", "número no válido"},
    {"binary integer", "", "número no válido"},
    {"floating-point", "", "número no válido"},
    {"hexadecimal floating-point", "", "número no válido"},
    {"date", "", "fecha no válida"},
    {"time", "", "hora no válida"},
    {"date-time", "", "fecha y hora no válidas"},
    {"date-time offset", "", "zona horaria no válida"},
    {"", "utf-8", kNotUtf8},
    {"", "nested value depth", "demasiados niveles anidados"},
    {"", "length limit", "valor demasiado largo"},
    {"", "maximum length", "valor demasiado largo"},
};

// What stands at (line, column) of `text` for a message: the character in
// double quotes (escaped where it cannot be printed), the end of the line or
// the end of the file.
std::string foundAt(std::string_view text, std::size_t line, std::size_t column) {
  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (std::size_t l = 1; l < line && i < text.size(); ++i) l += text[i] == '\n';
  for (std::size_t c = 1; c < column && i < text.size() && text[i] != '\n'; ++c) i += base::DecodeRune(text, i).size;
  if (i >= text.size()) return "el final del archivo";
  if (text[i] == '\n' || text.substr(i, 2) == "\r\n") return std::string(kEndOfLine);
  return base::Quote(text.substr(i, base::DecodeRune(text, i).size));
}

// The reader's `description` of an error in Spanish; `found` is what stands
// at its position (foundAt). The reader's own words never reach the user:
// what no rule knows becomes a general message.
std::string inSpanish(std::string_view description, const std::string& found) {
  constexpr std::string_view kLead = "Error while parsing ";
  std::string_view scope, what = description;
  if (description.starts_with(kLead)) {
    const std::size_t colon = description.find(": ", kLead.size());
    if (colon != std::string_view::npos) {
      scope = description.substr(kLead.size(), colon - kLead.size());
      what = description.substr(colon + 2);
    }
  }
  if (what.find("cannot redefine") != std::string_view::npos || what.find("cannot insert") != std::string_view::npos) {
    // The reader names the key between single quotes, when it names one.
    const std::size_t open = what.find('\''), close = what.rfind('\'');
    if (open == std::string_view::npos || close <= open) return "esa clave ya tiene otro valor";
    const std::string name = base::Quote(what.substr(open + 1, close - open - 1));
    return scope == "table header" ? "la sección " + name + " ya está definida"
                                   : "la clave " + name + " ya está definida";
  }
  if (found == kEndOfLine && (scope == "string" || scope == "literal string") &&
      what.find("control character") != std::string_view::npos) {
    return std::string(kUnclosedText) + " antes del final de la línea";
  }
  for (const Translation& t : kTranslations) {
    if (!t.scope.empty() && t.scope != scope) continue;
    if (!t.english.empty() && what.find(t.english) == std::string_view::npos) continue;
    std::string out(t.spanish);
    if (const std::size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, found);
    return out;
  }
  return "sintaxis TOML no válida";
}

// One key of the file: its name and position, the key that holds it and
// whether it filled a field. The dotted path is built only for the key that
// gets reported: a file of deeply nested dotted keys must not cost memory in
// the square of its depth.
struct KeyRecord {
  const toml::key* key;
  std::size_t parent;  // index of the enclosing key's record; kTop for a top-level key
  bool used = false;
};
constexpr std::size_t kTop = static_cast<std::size_t>(-1);

// A reported path longer than this is cut, with "…" for the rest.
constexpr std::size_t kMaxReportedPath = 200;

// A bare TOML key prints as written; any other is quoted, as in the file.
std::string keyPart(std::string_view k) {
  bool bare = !k.empty() && std::all_of(k.begin(), k.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
  return bare ? std::string(k) : base::Quote(k);
}

std::string typeName(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "un texto";
    case toml::node_type::integer: return "un número entero";
    case toml::node_type::floating_point: return "un número decimal";
    case toml::node_type::boolean: return "un booleano";
    case toml::node_type::date: return "una fecha";
    case toml::node_type::time: return "una hora";
    case toml::node_type::date_time: return "una fecha y hora";
    case toml::node_type::array: return "una lista";
    case toml::node_type::table: return "una tabla";
    default: return "un valor";
  }
}

class Decoder {
 public:
  explicit Decoder(const toml::table& root) { record(root); }

  base::Error decode(const toml::table& root, Config& cfg) {
    for (const Field& f : topFields(cfg)) {
      if (base::Error e = decodeField(root, "", f); !e.empty()) return e;
    }
    return {};
  }

  // The dotted path of the first key in the file that filled nothing, if any;
  // cut after about kMaxReportedPath bytes.
  std::optional<std::string> firstUndecoded() const {
    const KeyRecord* first = nullptr;
    for (const KeyRecord& r : keys_) {
      if (r.used) continue;
      // Records are in discovery order, so the earlier record wins a tie.
      const auto& p = r.key->source().begin;
      if (first == nullptr || p.line < first->key->source().begin.line ||
          (p.line == first->key->source().begin.line && p.column < first->key->source().begin.column)) {
        first = &r;
      }
    }
    if (first == nullptr) return std::nullopt;
    std::vector<const KeyRecord*> chain;
    for (const KeyRecord* r = first; r != nullptr; r = r->parent == kTop ? nullptr : &keys_[r->parent]) {
      chain.push_back(r);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!path.empty()) path += '.';
      if (path.size() > kMaxReportedPath) {
        path += "…";
        break;
      }
      path += keyPart((*it)->key->str());
    }
    return path;
  }

 private:
  // A field of a record: its TOML key and how to store a value into it.
  struct Field {
    std::string_view key;
    std::function<base::Error(const toml::node&, const std::string& path)> set;
  };

  std::vector<Field> topFields(Config& cfg) {
    return {
        {"ubicacion", [&cfg](const toml::node& n, const std::string& p) { return text(n, p, cfg.Root); }},
        {"excluir", [&cfg](const toml::node& n, const std::string& p) { return texts(n, p, cfg.Exclude); }},
        {"editor", [&cfg](const toml::node& n, const std::string& p) { return text(n, p, cfg.Editor); }},
        {"terminal", [&cfg](const toml::node& n, const std::string& p) { return text(n, p, cfg.Terminal); }},
        {"ocultas",
         [&cfg](const toml::node& n, const std::string& p) {
           if (!n.is_boolean()) return wrongType(n, p, "un booleano (true o false)");
           cfg.Hidden = n.as_boolean()->get();
           return base::Error();
         }},
        {"recientes",
         [&cfg](const toml::node& n, const std::string& p) {
           if (!n.is_integer()) return wrongType(n, p, "un número entero");
           cfg.Recent = n.as_integer()->get();
           return base::Error();
         }},
        {"ubicaciones",
         [this, &cfg](const toml::node& n, const std::string& p) { return locations(n, p, cfg.Locations); }},
    };
  }

  // Fills field f from the keys of t that match it: the ones equal without
  // regard to case first, the exact one last so that it wins.
  base::Error decodeField(const toml::table& t, const std::string& prefix, const Field& f) {
    std::vector<std::pair<const toml::key*, const toml::node*>> loose;
    const toml::node* exact = nullptr;
    for (const auto& [k, v] : t) {
      if (k.str() == f.key) {
        exact = &v;
      } else if (base::EqualFold(k.str(), f.key)) {
        loose.emplace_back(&k, &v);
      }
    }
    std::sort(loose.begin(), loose.end(), [](const auto& a, const auto& b) {
      const auto &pa = a.first->source().begin, &pb = b.first->source().begin;
      return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    std::vector<const toml::node*> values;
    for (const auto& [k, v] : loose) values.push_back(v);
    if (exact != nullptr) values.push_back(exact);
    for (const toml::node* v : values) {
      if (auto it = index_.find(v); it != index_.end()) keys_[it->second].used = true;
      if (base::Error e = f.set(*v, prefix + keyPart(f.key)); !e.empty()) return e;
    }
    return {};
  }

  base::Error locations(const toml::node& n, const std::string& path, std::vector<Location>& out) {
    const toml::array* arr = n.as_array();
    if (arr == nullptr || !std::all_of(arr->begin(), arr->end(), [](const toml::node& e) { return e.is_table(); })) {
      return wrongType(n, path, "una lista de tablas [[ubicaciones]]");
    }
    out.clear();
    for (const toml::node& e : *arr) {
      Location loc;
      const toml::table& t = *e.as_table();
      Field fields[] = {
          {"nombre", [&loc](const toml::node& v, const std::string& p) { return text(v, p, loc.Name); }},
          {"ruta", [&loc](const toml::node& v, const std::string& p) { return text(v, p, loc.Path); }},
      };
      for (const Field& f : fields) {
        if (base::Error err = decodeField(t, path + ".", f); !err.empty()) return err;
      }
      out.push_back(std::move(loc));
    }
    return {};
  }

  static base::Error text(const toml::node& n, const std::string& path, std::string& out) {
    if (!n.is_string()) return wrongType(n, path, "un texto");
    out = n.as_string()->get();
    return {};
  }

  static base::Error texts(const toml::node& n, const std::string& path, std::vector<std::string>& out) {
    const toml::array* arr = n.as_array();
    if (arr == nullptr || !arr->is_homogeneous(toml::node_type::string)) {
      if (arr != nullptr && arr->empty()) {
        out.clear();
        return {};
      }
      return wrongType(n, path, "una lista de textos");
    }
    out.clear();
    for (const toml::node& e : *arr) out.push_back(e.as_string()->get());
    return {};
  }

  static base::Error wrongType(const toml::node& n, const std::string& path, std::string_view want) {
    std::string got = typeName(n);
    if (const toml::array* arr = n.as_array()) {
      for (const toml::node& e : *arr) {
        if (!e.is_string() && !e.is_table()) {
          got = "una lista con " + typeName(e);
          break;
        }
      }
    }
    return base::Error("línea " + std::to_string(n.source().begin.line) + ": " + base::Quote(path) + " debe ser " +
                       std::string(want) + ", no " + got);
  }

  // Every key below `root`, tables inside lists included, depth first in
  // the tables' order. Iterative: nesting is as deep as the file says.
  void record(const toml::table& root) {
    struct Pending {
      const toml::node* node;
      std::size_t parent;
    };
    std::vector<Pending> stack{{&root, kTop}};
    std::vector<Pending> children;
    while (!stack.empty()) {
      const Pending at = stack.back();
      stack.pop_back();
      children.clear();
      if (const toml::table* t = at.node->as_table()) {
        for (const auto& [k, v] : *t) {
          index_[&v] = keys_.size();
          children.push_back({&v, keys_.size()});
          keys_.push_back(KeyRecord{&k, at.parent});
        }
      } else if (const toml::array* a = at.node->as_array()) {
        for (const toml::node& e : *a) children.push_back({&e, at.parent});
      }
      stack.insert(stack.end(), children.rbegin(), children.rend());
    }
  }

  std::vector<KeyRecord> keys_;
  std::unordered_map<const toml::node*, std::size_t> index_;
};

}  // namespace

// The checks after decoding; the first failure is returned.
base::Error validate(const Config& cfg, const std::optional<std::string>& undecoded) {
  if (undecoded) return base::Error("clave desconocida " + base::Quote(*undecoded));
  if (!cfg.Terminal.empty()) {
    if (base::Error e = checkTerminal(cfg.Terminal); !e.empty()) return e;
  }
  for (std::size_t i = 0; i < cfg.Locations.size(); ++i) {
    const Location& loc = cfg.Locations[i];
    if (base::TrimSpace(loc.Name).empty() || base::TrimSpace(loc.Path).empty()) {
      return base::Error("la ubicación " + std::to_string(i + 1) + " necesita nombre y ruta");
    }
  }
  return {};
}

base::Result<std::string> Path() {
  if (auto v = platform::GetEnv("QLV_CONFIG"); v && !v->empty()) return *v;
  base::Result<std::string> dir = platform::ConfigHome();
  if (!dir) {
    return base::Fail(
        base::Error::Wrap("no se encontró la carpeta de configuración: " + dir.error().message(), dir.error()));
  }
  return base::path::Join(base::path::Join(*dir, "quelvo"), "config.toml");
}

base::Result<Config> Load() {
  base::Result<std::string> path = Path();
  if (!path) return base::Fail(path.error());
  return LoadFile(*path);
}

base::Result<Config> LoadFile(const std::string& path) {
  if (platform::Stat(path).kind == platform::Kind::Missing) return Config{};
  base::Result<std::string> content = platform::ReadBounded(path, kMaxFileBytes);
  if (!content) return base::Fail(base::Error::Wrap(path + ": " + content.error().message(), content.error()));
  return decodeConfig(*content, path);
}

base::Result<Config> decodeConfig(std::string_view text, const std::string& path) {
  auto fail = [&path](const base::Error& cause) {
    return base::Fail(base::Error::Wrap(path + ": " + cause.message(), cause));
  };
  auto at = [](std::size_t line, std::size_t column, std::string_view why) {
    return base::Error("línea " + std::to_string(line) + ", columna " + std::to_string(column) + ": " +
                       std::string(why));
  };
  const Screened screened = Screen(text).run();
  if (const auto& r = screened.refusal) return fail(at(r->line, r->column, r->why));
  if (const std::size_t line = tooDeepAt(text); line != 0) {
    return fail(
        base::Error("línea " + std::to_string(line) + ": más de " + std::to_string(kMaxNesting) + " niveles anidados"));
  }
  toml::parse_result parsed = toml::parse(screened.text, path);
  if (!parsed) {
    const toml::source_position& pos = parsed.error().source().begin;
    const std::size_t column = screened.fileColumn(pos.line, pos.column);
    return fail(at(pos.line, column, inSpanish(parsed.error().description(), foundAt(text, pos.line, column))));
  }
  const toml::table& root = parsed.table();
  Config cfg;
  Decoder dec(root);
  if (base::Error e = dec.decode(root, cfg); !e.empty()) return fail(e);
  if (base::Error e = validate(cfg, dec.firstUndecoded()); !e.empty()) return fail(e);
  cfg.Terminal = keptTerminal(cfg.Terminal);
  return cfg;
}

// The template goes to a temporary file beside the target, which then takes
// the target's name only if that name is still free: the file is never seen
// half-written and an existing one is never replaced.
base::Result<bool> Create(const std::string& path) {
  if (base::Error e = platform::PathError(path); !e.empty()) return base::Fail(e);
  if (const std::string_view dir = base::path::Parent(path); dir.size() > base::path::RootLength(dir)) {
    if (base::Error e = platform::MakeDirs(std::string(dir)); !e.empty()) return base::Fail(e);
  }
  if (const platform::Kind k = platform::Stat(path).kind; k == platform::Kind::Folder || k == platform::Kind::Other) {
    return false;
  }
  const base::Error e = platform::WriteFileAtomic(path, kTemplate, 0644, platform::IfExists::Keep);
  if (Is(e, platform::ErrExists)) return false;
  // The caller names the file already: only the system's reason.
  if (!e.empty()) return base::Fail(e.cause().empty() ? e : e.cause());
  return true;
}

}  // namespace config
