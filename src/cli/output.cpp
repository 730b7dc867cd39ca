#include "cli/output.h"

#include <algorithm>
#include <cstring>

#include "base/path.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "cli/console.h"
#include "humanize/humanize.h"

namespace cli {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, unsigned long v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

// Bytes in the UTF-8 sequence that `lead` starts; 0 for a continuation byte.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Characters, not bytes: the labels are Spanish ("Tamaño").
std::size_t runeCount(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string padRight(std::string_view s, std::size_t width) {
  std::string out(s);
  for (std::size_t n = runeCount(s); n < width; ++n) out.push_back(' ');
  return out;
}

std::string padLeft(std::string_view s, std::size_t width) {
  const std::size_t n = runeCount(s);
  std::string out(n < width ? width - n : 0, ' ');
  out.append(s);
  return out;
}

std::string bracketed(std::int64_t number) { return "[" + std::to_string(number) + "]"; }

}  // namespace

// ---- BufferedStream ----

BufferedStream::BufferedStream(Stream& inner, std::size_t capacity)
    : inner_(inner), capacity_(std::max<std::size_t>(capacity, 4)), buf_(new char[capacity_]) {}

BufferedStream::~BufferedStream() { Flush(); }

void BufferedStream::Write(std::string_view s) {
  while (!s.empty()) {
    const std::size_t take = std::min(capacity_ - used_, s.size());
    std::memcpy(buf_.get() + used_, s.data(), take);
    used_ += take;
    s.remove_prefix(take);
    if (used_ == capacity_) writeFull();
  }
}

void BufferedStream::writeFull() {
  // Hold back a character that the buffer's end cuts in two.
  std::size_t cut = used_;
  std::size_t lead = used_;
  while (lead > 0 && used_ - lead < 4) {
    --lead;
    const std::size_t len = sequenceLength(static_cast<unsigned char>(buf_[lead]));
    if (len == 0) continue;
    if (lead + len > used_) cut = lead;
    break;
  }
  if (cut == 0) cut = used_;  // nothing but a broken sequence: send it as it is
  inner_.Write(std::string_view(buf_.get(), cut));
  std::memmove(buf_.get(), buf_.get() + cut, used_ - cut);
  used_ -= cut;
}

void BufferedStream::Flush() {
  if (used_ == 0) return;
  inner_.Write(std::string_view(buf_.get(), used_));
  used_ = 0;
}

// ---- Escaping ----

void appendJSONString(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t start = 0;  // first byte not yet copied
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 0x20 && b != '"' && b != '\\' && b != '<' && b != '>' && b != '&') {
        ++i;
        continue;
      }
      out.append(s.substr(start, i - start));
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:  // the other controls and the HTML-sensitive < > &
          out += "\\u00";
          appendHex(out, b, 2);
      }
      start = ++i;
      continue;
    }
    const base::Rune r = base::DecodeRune(s, i);
    if (!r.valid) {
      out.append(s.substr(start, i - start));
      out += "\\ufffd";
      start = ++i;
      continue;
    }
    if (r.cp == 0x2028 || r.cp == 0x2029) {
      out.append(s.substr(start, i - start));
      out += r.cp == 0x2028 ? "\\u2028" : "\\u2029";
      start = i + r.size;
    }
    i += r.size;
  }
  out.append(s.substr(start));
  out.push_back('"');
}

namespace {

void appendKey(std::string& out, std::string_view key) {
  if (out.size() > 1) out.push_back(',');
  appendJSONString(out, key);
  out.push_back(':');
}

void appendStringField(std::string& out, std::string_view key, std::string_view value) {
  appendKey(out, key);
  appendJSONString(out, value);
}

void appendIntField(std::string& out, std::string_view key, std::int64_t value) {
  appendKey(out, key);
  out += std::to_string(value);
}

}  // namespace

std::string encodeJSON(const jsonFolder& f) {
  std::string out = "{";
  appendStringField(out, "path", f.path);
  appendStringField(out, "name", f.name);
  if (!f.project.empty()) appendStringField(out, "project", f.project);
  if (f.bytes) appendIntField(out, "bytes", *f.bytes);
  if (f.files) appendIntField(out, "files", *f.files);
  out.push_back('}');
  return out;
}

std::string encodeJSON(const jsonApp& a) {
  std::string out = "{";
  appendStringField(out, "name", a.name);
  appendStringField(out, "dir", a.dir);
  if (!a.exe.empty()) appendStringField(out, "exe", a.exe);
  if (!a.publisher.empty()) appendStringField(out, "publisher", a.publisher);
  if (!a.version.empty()) appendStringField(out, "version", a.version);
  out.push_back('}');
  return out;
}

// ---- printer ----

printer::printer(BufferedStream& out, bool color, bool json) : out_(&out), color_(color), json_(json) {}

printer::printer(std::unique_ptr<BufferedStream> out, bool color, bool json)
    : owned_(std::move(out)), out_(owned_.get()), color_(color), json_(json) {}

printer newPrinter(Stream& s, bool json) {
  const bool color = !json && supportsColor(s);
  if (auto* b = dynamic_cast<BufferedStream*>(&s); b != nullptr && b->capacity() >= kOutputBufferBytes) {
    return printer(*b, color, json);
  }
  return printer(std::make_unique<BufferedStream>(s, kOutputBufferBytes), color, json);
}

std::string printer::paint(std::string_view text, std::initializer_list<Style> styles) const {
  if (!color_ || text.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size() + 5 * styles.size() + 4);
  for (Style st : styles) {
    out += "\x1b[";
    out += std::to_string(static_cast<int>(st));
    out.push_back('m');
  }
  out.append(text);
  out += "\x1b[0m";
  return out;
}

std::string printer::path(std::string_view p) const {
  // Split before escaping: an escape's backslash is no separator, and on
  // Linux a backslash in a name is none either.
  const std::string_view name = base::path::BaseName(p);
  const std::size_t at = static_cast<std::size_t>(name.data() - p.data());
  std::string scratch;
  std::string out(base::TerminalSafe(p.substr(0, at), scratch));
  out += paint(base::TerminalSafe(name, scratch), {Style::Bold, Style::Green});
  out += base::TerminalSafe(p.substr(at + name.size()), scratch);
  return out;
}

std::string printer::tag(std::string_view label) const {
  if (label.empty()) return {};
  std::string scratch;
  return "  " + paint("(" + std::string(base::TerminalSafe(label, scratch)) + ")", {Style::Cyan});
}

void printer::header(std::string_view description, std::string_view root, bool hidden) {
  if (json_) return;
  std::string s1, s2;
  std::string line = paint("Buscando", {Style::Bold, Style::Cyan});
  line += ' ';
  line += paint(base::TerminalSafe(description, s1), {Style::Bold});
  line += " en ";
  line += base::TerminalSafe(root, s2);
  line += ' ';
  line += paint(hidden ? "(ocultas/sistema: incluidas)" : "(ocultas/sistema: excluidas)", {Style::Dim});
  line += "\n\n";
  out_->Write(line);
}

void printer::appsHeader(std::string_view description) {
  if (json_) return;
  std::string scratch;
  std::string line = paint("Buscando", {Style::Bold, Style::Cyan});
  line += ' ';
  line += paint(base::TerminalSafe(description, scratch), {Style::Bold});
  line += " entre los programas instalados\n\n";
  out_->Write(line);
}

void printer::match(std::int64_t number, std::string_view p, std::string_view project) {
  if (json_) {
    jsonLine(jsonFolder{std::string(p), std::string(base::path::BaseName(p)), std::string(project), {}, {}});
    return;
  }
  std::string line = "  ";
  line += paint(bracketed(number), {Style::Green});
  line += ' ';
  line += path(p);
  line += tag(project);
  line += '\n';
  out_->Write(line);
}

void printer::sizes(const std::vector<sized>& list) {
  for (const sized& s : list) {
    if (json_) {
      jsonLine(jsonFolder{s.Path, std::string(base::path::BaseName(s.Path)), s.Project, s.Bytes, s.Files});
      continue;
    }
    std::string line = "  ";
    line += paint(padLeft(humanize::Bytes(s.Bytes), 10), {Style::Bold, Style::Cyan});
    line += "  ";
    line += path(s.Path);
    line += tag(s.Project);
    line += '\n';
    out_->Write(line);
  }
}

void printer::app(std::int64_t number, const apps::App& a) {
  if (json_) {
    jsonLine(jsonApp{a.Name, a.Dir, a.Exe, a.Publisher, a.Version});
    return;
  }
  std::string s1, s2;
  std::string line = "  ";
  line += paint(bracketed(number), {Style::Green});
  line += ' ';
  line += paint(base::TerminalSafe(a.Name, s1), {Style::Bold, Style::Green});
  line += "  ";
  line += base::TerminalSafe(a.Dir, s2);
  line += tag(a.Version);
  line += '\n';
  out_->Write(line);
}

void printer::field(std::string_view label, std::string_view value) {
  std::string line = paint(padRight(label, 11) + ":", {Style::Dim});
  line += ' ';
  line += value;
  line += '\n';
  out_->Write(line);
}

void printer::summary(const outcome& o) {
  if (json_) return;
  if (o.count > 0) out_->Write("\n");

  std::string rule;
  for (int i = 0; i < 64; ++i) rule += color_ ? "\u2500" : "-";
  out_->Write(paint(rule, {Style::Dim}) + "\n");

  field("Resultados", o.count > 0 ? paint(o.query.Found(o.count), {Style::Bold, Style::Green})
                                  : paint("sin coincidencias", {Style::Yellow}));
  if (o.sized) {
    field("Tamaño", paint(humanize::Bytes(o.totalBytes) + " en total", {Style::Bold}) + " (" +
                        humanize::Count(o.totalFiles, "archivo", "archivos") + ")");
  }
  if (o.query.kind != query::KindApps) {
    std::string value = humanize::Count(o.scanned, "carpeta", "carpetas");
    if (o.denied > 0) value += paint(" (" + humanize::Int(o.denied) + " sin acceso, omitidas)", {Style::Dim});
    field("Analizadas", value);
  }
  if (!o.opened.empty() && o.openErr.empty()) {
    std::string scratch;
    field("Explorador", base::TerminalSafe(o.opened, scratch));
  }
  if (o.interrupted) field("Estado", paint("búsqueda interrumpida (resultados parciales)", {Style::Yellow}));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(o.elapsed).count();
  field("Tiempo", paint(humanize::Int(ms) + " ms", {Style::Bold, Style::Cyan}));
}

void printer::jsonLine(const jsonFolder& f) { out_->Write(encodeJSON(f) + "\n"); }

void printer::jsonLine(const jsonApp& a) { out_->Write(encodeJSON(a) + "\n"); }

}  // namespace cli
