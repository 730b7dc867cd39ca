#include "cli/output.h"

#include <algorithm>
#include <cstring>

#include "base/path.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "humanize/humanize.h"
#include "platform/console.h"
#include "platform/wording.h"
#include "termui/style.h"

namespace cli {

namespace {

std::string bracketed(std::int64_t number) { return "[" + std::to_string(number) + "]"; }

}  // namespace

// ---- BufferedStream ----

BufferedStream::BufferedStream(platform::Stream& inner, std::size_t capacity)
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
  std::size_t cut = used_ - base::IncompleteTail(std::string_view(buf_.get(), used_));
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

// ---- JSON ----

namespace {

void appendKey(std::string& out, std::string_view key) {
  if (out.size() > 1) out.push_back(',');
  base::AppendJsonString(out, key);
  out.push_back(':');
}

void appendStringField(std::string& out, std::string_view key, std::string_view value) {
  appendKey(out, key);
  base::AppendJsonString(out, value);
}

void appendIntField(std::string& out, std::string_view key, std::int64_t value) {
  appendKey(out, key);
  out += std::to_string(value);
}

}  // namespace

std::string encodeJSON(const JsonFolder& f) {
  std::string out = "{";
  appendStringField(out, "path", f.path);
  appendStringField(out, "name", f.name);
  if (!f.project.empty()) appendStringField(out, "project", f.project);
  if (f.bytes) appendIntField(out, "bytes", *f.bytes);
  if (f.files) appendIntField(out, "files", *f.files);
  out.push_back('}');
  return out;
}

std::string encodeJSON(const JsonApp& a) {
  std::string out = "{";
  appendStringField(out, "name", a.name);
  appendStringField(out, "dir", a.dir);
  if (!a.exe.empty()) appendStringField(out, "exe", a.exe);
  if (!a.publisher.empty()) appendStringField(out, "publisher", a.publisher);
  if (!a.version.empty()) appendStringField(out, "version", a.version);
  out.push_back('}');
  return out;
}

// ---- newPrinter ----

std::unique_ptr<Printer> newPrinter(platform::Stream& s, bool json) {
  auto* b = dynamic_cast<BufferedStream*>(&s);
  const bool reuse = b != nullptr && b->capacity() >= kOutputBufferBytes;
  if (json) {
    if (reuse) return std::make_unique<JsonPrinter>(*b);
    return std::make_unique<JsonPrinter>(std::make_unique<BufferedStream>(s, kOutputBufferBytes));
  }
  const bool color = platform::SupportsColor(s);
  if (reuse) return std::make_unique<TextPrinter>(*b, color);
  return std::make_unique<TextPrinter>(std::make_unique<BufferedStream>(s, kOutputBufferBytes), color);
}

// ---- TextPrinter ----

std::string TextPrinter::paint(std::string_view text, std::initializer_list<Sgr> styles) const {
  if (!color_ || text.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size() + 5 * styles.size() + 4);
  for (Sgr st : styles) out += termui::SgrSequence().Add(static_cast<int>(st)).str();
  out.append(text);
  out += termui::kSgrReset;
  return out;
}

std::string TextPrinter::path(std::string_view p) const {
  // Split before escaping: an escape's backslash is no separator, and on
  // Linux a backslash in a name is none either.
  const std::string_view name = base::path::BaseName(p);
  const std::size_t at = static_cast<std::size_t>(name.data() - p.data());
  std::string scratch;
  std::string out(base::TerminalSafe(p.substr(0, at), scratch));
  out += paint(base::TerminalSafe(name, scratch), {Sgr::Bold, Sgr::Green});
  out += base::TerminalSafe(p.substr(at + name.size()), scratch);
  return out;
}

std::string TextPrinter::tag(std::string_view label) const {
  if (label.empty()) return {};
  std::string scratch;
  return "  " + paint("(" + std::string(base::TerminalSafe(label, scratch)) + ")", {Sgr::Cyan});
}

void TextPrinter::header(std::string_view description, std::string_view root, bool hidden) {
  std::string s1, s2;
  std::string line = paint("Buscando", {Sgr::Bold, Sgr::Cyan});
  line += ' ';
  line += paint(base::TerminalSafe(description, s1), {Sgr::Bold});
  line += " en ";
  line += base::TerminalSafe(root, s2);
  line += ' ';
  line +=
      paint("(" + std::string(platform::Words().hiddenKinds) + (hidden ? ": incluidas)" : ": excluidas)"), {Sgr::Dim});
  line += "\n\n";
  out().Write(line);
}

void TextPrinter::appsHeader(std::string_view description) {
  std::string scratch;
  std::string line = paint("Buscando", {Sgr::Bold, Sgr::Cyan});
  line += ' ';
  line += paint(base::TerminalSafe(description, scratch), {Sgr::Bold});
  line += " entre los programas instalados\n\n";
  out().Write(line);
}

void TextPrinter::match(std::int64_t number, std::string_view p, std::string_view project) {
  std::string line = "  ";
  line += paint(bracketed(number), {Sgr::Green});
  line += ' ';
  line += path(p);
  line += tag(project);
  line += '\n';
  out().Write(line);
}

void TextPrinter::sizes(const std::vector<Sized>& list) {
  for (const Sized& s : list) {
    std::string line = "  ";
    line += paint(termui::PadLeft(humanize::Bytes(s.Bytes), 10), {Sgr::Bold, Sgr::Cyan});
    line += "  ";
    line += path(s.Path);
    line += tag(s.Project);
    line += '\n';
    out().Write(line);
  }
}

void TextPrinter::app(std::int64_t number, const apps::App& a) {
  std::string s1, s2;
  std::string line = "  ";
  line += paint(bracketed(number), {Sgr::Green});
  line += ' ';
  line += paint(base::TerminalSafe(a.Name, s1), {Sgr::Bold, Sgr::Green});
  line += "  ";
  line += base::TerminalSafe(a.Dir, s2);
  line += tag(a.Version);
  line += '\n';
  out().Write(line);
}

void TextPrinter::field(std::string_view label, std::string_view value) {
  std::string line = paint(termui::PadRight(label, 11) + ":", {Sgr::Dim});
  line += ' ';
  line += value;
  line += '\n';
  out().Write(line);
}

void TextPrinter::summary(const Outcome& o) {
  if (o.count > 0) out().Write("\n");

  std::string rule;
  for (int i = 0; i < 64; ++i) rule += color_ ? "\u2500" : "-";
  out().Write(paint(rule, {Sgr::Dim}) + "\n");

  field("Resultados", o.count > 0 ? paint(o.query.Found(o.count), {Sgr::Bold, Sgr::Green})
                                  : paint("sin coincidencias", {Sgr::Yellow}));
  if (o.sized) {
    field("Tamaño", paint(humanize::Bytes(o.totalBytes) + " en total", {Sgr::Bold}) + " (" +
                        humanize::Count(o.totalFiles, "archivo", "archivos") + ")");
  }
  if (o.query.Kind != query::Kind::Apps) {
    std::string value = humanize::Count(o.scanned, "carpeta", "carpetas");
    if (o.denied > 0) value += paint(" (" + humanize::Int(o.denied) + " sin acceso, omitidas)", {Sgr::Dim});
    field("Analizadas", value);
  }
  if (!o.opened.empty() && o.openErr.empty()) {
    std::string scratch;
    field(platform::Words().openedLabel, base::TerminalSafe(o.opened, scratch));
  }
  if (o.interrupted) field("Estado", paint("búsqueda interrumpida (resultados parciales)", {Sgr::Yellow}));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(o.elapsed).count();
  field("Tiempo", paint(humanize::Int(ms) + " ms", {Sgr::Bold, Sgr::Cyan}));
}

// ---- JsonPrinter ----

void JsonPrinter::match(std::int64_t, std::string_view p, std::string_view project) {
  jsonLine(JsonFolder{std::string(p), std::string(base::path::BaseName(p)), std::string(project), {}, {}});
}

void JsonPrinter::sizes(const std::vector<Sized>& list) {
  for (const Sized& s : list) {
    jsonLine(JsonFolder{s.Path, std::string(base::path::BaseName(s.Path)), s.Project, s.Bytes, s.Files});
  }
}

void JsonPrinter::app(std::int64_t, const apps::App& a) {
  jsonLine(JsonApp{a.Name, a.Dir, a.Exe, a.Publisher, a.Version});
}

void JsonPrinter::jsonLine(const JsonFolder& f) { out().Write(encodeJSON(f) + "\n"); }

void JsonPrinter::jsonLine(const JsonApp& a) { out().Write(encodeJSON(a) + "\n"); }

}  // namespace cli
