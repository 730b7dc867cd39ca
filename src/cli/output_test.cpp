#include "cli/output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/opened_test.h"

namespace cli {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
constexpr const char* kDir = "D:\\docs\\";
#else
constexpr const char* kDir = "/docs/";
#endif

std::string inDir(std::string_view name) { return kDir + std::string(name); }

query::Query folderQuery(const std::string& term) {
  auto q = query::New(term, query::Kind::Folders, "", base::Now());
  EXPECT_TRUE(q.has_value());
  return q.value_or(query::Query{});
}

// A printer of type P over a memory stream.
template <class P>
struct Report {
  platform::MemoryStream mem;
  BufferedStream buf{mem};
  P p;
  template <class... Args>
  explicit Report(Args... args) : p(buf, args...) {}
  const std::string& text() {
    buf.Flush();
    return mem.str();
  }
};

// A stream that records every write separately.
struct Writes final : platform::Stream {
  std::vector<std::string> pieces;
  void Write(std::string_view s) override { pieces.emplace_back(s); }
};

TEST(OutputBuffer, HoldsSmallWritesAndSendsBurstsInWholeCharacters) {
  Writes w;
  BufferedStream buf(w);
  buf.Write("abc");
  EXPECT_TRUE(w.pieces.empty());
  buf.Flush();
  ASSERT_EQ(w.pieces.size(), 1u);
  EXPECT_EQ(w.pieces[0], "abc");

  // 4095 ASCII bytes and then a two-byte "ñ": the buffer fills in the middle
  // of the character, which must not be split between two writes.
  w.pieces.clear();
  std::string burst(4095, 'x');
  burst += "ñ";
  burst += std::string(5000, 'y');
  buf.Write(burst);
  buf.Flush();
  std::string joined;
  for (const std::string& piece : w.pieces) {
    EXPECT_LE(piece.size(), kOutputBufferBytes);
    EXPECT_NE(static_cast<unsigned char>(piece.back()), 0xC3) << "piece ends inside a character";
    joined += piece;
  }
  EXPECT_EQ(joined, burst);
  EXPECT_EQ(w.pieces[0].size(), 4095u);
  EXPECT_EQ(w.pieces[1].size(), kOutputBufferBytes);
}

TEST(OutputBuffer, NewPrinterReusesABufferAndWrapsAnyOtherStream) {
  platform::MemoryStream mem;
  BufferedStream buf(mem);
  const std::unique_ptr<Printer> direct = newPrinter(buf, false);
  EXPECT_EQ(&direct->out(), &buf);
  const auto* text = dynamic_cast<const TextPrinter*>(direct.get());
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->color());  // a memory stream is no console

  BufferedStream small(mem, 512);
  const std::unique_ptr<Printer> wrapped = newPrinter(small, true);
  EXPECT_NE(&wrapped->out(), &small);
  EXPECT_EQ(wrapped->out().capacity(), kOutputBufferBytes);
  EXPECT_NE(dynamic_cast<const JsonPrinter*>(wrapped.get()), nullptr);
}

TEST(OutputPaint, OneSequencePerStyleAndNothingWithoutColour) {
  Report<TextPrinter> on(true), off(false);
  EXPECT_EQ(on.p.paint("Buscando", {Sgr::Bold, Sgr::Cyan}), "\x1b[1m\x1b[36mBuscando\x1b[0m");
  EXPECT_EQ(on.p.paint("", {Sgr::Bold}), "");
  EXPECT_EQ(off.p.paint("Buscando", {Sgr::Bold, Sgr::Cyan}), "Buscando");
  EXPECT_EQ(on.p.tag(""), "");
  EXPECT_EQ(on.p.tag("Go"), "  \x1b[36m(Go)\x1b[0m");
  EXPECT_EQ(off.p.tag("Git, Node.js"), "  (Git, Node.js)");
  EXPECT_EQ(on.p.path(inDir("tesis")), std::string(kDir) + "\x1b[1m\x1b[32mtesis\x1b[0m");
  EXPECT_EQ(on.p.path("tesis"), "\x1b[1m\x1b[32mtesis\x1b[0m");
}

TEST(OutputReport, PlainFolderSearchAsDocumented) {
  Report<TextPrinter> r(false);
  r.p.header("\"tesis*\"", "D:\\", false);
  r.p.match(1, inDir("tesis2024"), "");
  r.p.match(2, inDir("tesis"), "");
  Outcome o;
  o.query = folderQuery("tesis*");
  o.count = 2;
  o.scanned = 1234;
  o.denied = 2;
  o.elapsed = 56ms + 700us;
  r.p.summary(o);
  const std::string want = "Buscando \"tesis*\" en D:\\ (" + kHiddenKinds +
                           ": excluidas)\n\n"
                           "  [1] " +
                           inDir("tesis2024") +
                           "\n"
                           "  [2] " +
                           inDir("tesis") + "\n\n" + std::string(64, '-') +
                           "\n"
                           "Resultados : 2 carpetas encontradas\n"
                           "Analizadas : 1,234 carpetas (2 sin acceso, omitidas)\n"
                           "Tiempo     : 56 ms\n";
  EXPECT_EQ(r.text(), want);
  EXPECT_EQ(r.text().find('\x1b'), std::string::npos);
}

TEST(OutputReport, ColouredHeaderMatchAndSummary) {
  Report<TextPrinter> r(true);
  r.p.header("\"x\"", "C:\\", true);
  r.p.match(12, inDir("x"), "Go");
  Outcome o;
  o.query = folderQuery("x");
  o.count = 1;
  o.scanned = 1;
  o.elapsed = 2ms;
  r.p.summary(o);
  std::string rule;
  for (int i = 0; i < 64; ++i) rule += "─";
  const std::string want = "\x1b[1m\x1b[36mBuscando\x1b[0m \x1b[1m\"x\"\x1b[0m en C:\\ \x1b[2m(" + kHiddenKinds +
                           ": incluidas)\x1b[0m\n\n"
                           "  \x1b[32m[12]\x1b[0m " +
                           std::string(kDir) +
                           "\x1b[1m\x1b[32mx\x1b[0m  \x1b[36m(Go)\x1b[0m\n"
                           "\n"
                           "\x1b[2m" +
                           rule +
                           "\x1b[0m\n"
                           "\x1b[2mResultados :\x1b[0m \x1b[1m\x1b[32m" +
                           o.query.Found(1) +
                           "\x1b[0m\n"
                           "\x1b[2mAnalizadas :\x1b[0m 1 carpeta\n"
                           "\x1b[2mTiempo     :\x1b[0m \x1b[1m\x1b[36m2 ms\x1b[0m\n";
  EXPECT_EQ(r.text(), want);
}

TEST(OutputReport, NameIsSplitByThePlatformsSeparatorsBeforeEscaping) {
  struct Case {
    std::string path, head, name;  // head unstyled, name bold green
  } cases[] = {
      // The escape's own backslash does not start the name.
      {inDir("a\x1b"
             "b"),
       kDir,
       "a\\x1b"
       "b"},
#ifndef _WIN32
      // On Linux a backslash is part of a name.
      {"/t/x\\/target", "/t/x\\/", "target"},
      {"/t/a\\b", "/t/", "a\\b"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Report<TextPrinter> text(true);
    text.p.match(1, c.path, "");
    EXPECT_EQ(text.text(), "  \x1b[32m[1]\x1b[0m " + c.head + "\x1b[1m\x1b[32m" + c.name + "\x1b[0m\n");
  }
#ifndef _WIN32
  // The JSON name is the last name, backslash and all.
  Report<JsonPrinter> json;
  json.p.match(1, "t/x\\/target", "");
  EXPECT_EQ(json.text(), R"({"path":"t/x\\/target","name":"target"})"
                         "\n");
#endif
}

TEST(OutputReport, SummaryLines) {
  struct Case {
    const char* name;
    Outcome o;
    std::string want;
  };
  const std::string rule = std::string(64, '-') + "\n";
  auto base = [](std::int64_t count) {
    Outcome o;
    o.query = folderQuery("x");
    o.count = count;
    return o;
  };
  std::vector<Case> cases;
  {
    Outcome o = base(0);
    o.elapsed = 999900us;  // truncated, not rounded
    cases.push_back(
        {"nothing found", o, rule + "Resultados : sin coincidencias\nAnalizadas : 0 carpetas\nTiempo     : 999 ms\n"});
  }
  {
    Outcome o = base(3);
    o.scanned = 10;
    o.sized = true;
    o.totalBytes = 1536;
    o.totalFiles = 1;
    o.opened = "D:\\a";
    o.interrupted = true;
    o.elapsed = 1500ms;
    cases.push_back({"everything", o,
                     "\n" + rule + "Resultados : " + o.query.Found(3) +
                         "\nTamaño     : 1.5 KB en total (1 archivo)\nAnalizadas : 10 carpetas\n" + kOpenedLabel +
                         "D:\\a\nEstado     : búsqueda interrumpida (resultados parciales)\n"
                         "Tiempo     : 1,500 ms\n"});
  }
  {
    Outcome o = base(1);
    o.opened = "D:\\a";
    o.openErr = base::Error("no se encontró explorer.exe");
    cases.push_back(
        {"failed opening is not shown", o,
         "\n" + rule + "Resultados : " + o.query.Found(1) + "\nAnalizadas : 0 carpetas\nTiempo     : 0 ms\n"});
  }
  {
    auto q = query::New("chrome", query::Kind::Apps, "", base::Now());
    ASSERT_TRUE(q.has_value());
    Outcome o;
    o.query = *q;
    o.count = 0;
    o.scanned = 5;
    cases.push_back(
        {"applications have no scanned folders", o, rule + "Resultados : sin coincidencias\nTiempo     : 0 ms\n"});
  }
  for (const Case& c : cases) {
    Report<TextPrinter> r(false);
    r.p.summary(c.o);
    EXPECT_EQ(r.text(), c.want) << c.name;
  }
}

TEST(OutputReport, FieldLabelsAlignByDisplayWidth) {
  struct Case {
    const char* name;
    std::string label;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"precomposed accent", "Tamaño", "Tamaño     : v\n"},
      {"combining tilde takes no cell", "Taman\u0303o", "Taman\u0303o     : v\n"},
      {"wide characters take two cells", "漢字", "漢字       : v\n"},
      {"wider than the column is kept whole", "Explorador de archivos", "Explorador de archivos: v\n"},
  };
  for (const Case& c : cases) {
    Report<TextPrinter> r(false);
    r.p.field(c.label, "v");
    EXPECT_EQ(r.text(), c.want) << c.name;
  }
}

TEST(OutputReport, SizesTableAndApplications) {
  Report<TextPrinter> r(false);
  r.p.sizes(
      {Sized{{inDir("big"), "Node.js"}, {3 * 1024 * 1024 / 2 * 1024, 7, 0}}, Sized{{inDir("empty"), ""}, {0, 0, 0}}});
  r.p.appsHeader("\"chrome\"");
  r.p.app(1, apps::App{"Google Chrome", "C:\\Program Files\\Google\\Chrome\\Application", "C:\\x\\chrome.exe",
                       "Google LLC", "120.0"});
  r.p.app(2, apps::App{"Chromium", "C:\\Chromium", "", "", ""});
  EXPECT_EQ(r.text(), "      1.5 GB  " + inDir("big") +
                          "  (Node.js)\n"
                          "     0 bytes  " +
                          inDir("empty") +
                          "\n"
                          "Buscando \"chrome\" entre los programas instalados\n\n"
                          "  [1] Google Chrome  C:\\Program Files\\Google\\Chrome\\Application  (120.0)\n"
                          "  [2] Chromium  C:\\Chromium\n");
}

// The path as a JSON string literal's content: backslashes doubled.
std::string jsonText(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else out.push_back(c);
  }
  return out;
}

TEST(OutputJSON, OnlyObjectsWithTheirKeysInOrder) {
  Report<JsonPrinter> r;
  r.p.header("\"x\"", "D:\\", false);
  r.p.appsHeader("\"x\"");
  r.p.match(1, inDir("a&b"), "");
  r.p.match(2, inDir("p"), "Git, Go");
  r.p.sizes({Sized{{inDir("e"), ""}, {0, 0, 0}}, Sized{{inDir("f"), "Go"}, {2048, 3, 1}}});
  r.p.app(1, apps::App{"Chromium", "C:\\Chromium", "", "", ""});
  r.p.app(2, apps::App{"A", "C:\\A", "C:\\A\\a.exe", "Pub", "1.0"});
  Outcome o;
  o.query = folderQuery("x");
  o.count = 2;
  r.p.summary(o);
  const std::string d = jsonText(kDir);
  EXPECT_EQ(r.text(), "{\"path\":\"" + d +
                          "a\\u0026b\",\"name\":\"a\\u0026b\"}\n"
                          "{\"path\":\"" +
                          d +
                          "p\",\"name\":\"p\",\"project\":\"Git, Go\"}\n"
                          "{\"path\":\"" +
                          d +
                          "e\",\"name\":\"e\",\"bytes\":0,\"files\":0}\n"
                          "{\"path\":\"" +
                          d +
                          "f\",\"name\":\"f\",\"project\":\"Go\",\"bytes\":2048,\"files\":3}\n"
                          R"({"name":"Chromium","dir":"C:\\Chromium"})"
                          "\n"
                          R"({"name":"A","dir":"C:\\A","exe":"C:\\A\\a.exe","publisher":"Pub","version":"1.0"})"
                          "\n");
}

TEST(OutputSafety, NamesCannotDriveTheTerminal) {
  // Every text line escapes names; JSON keeps them exact.
  const std::string evil = inDir("x\x1b[31my");
  Report<TextPrinter> text(true);
  Report<JsonPrinter> json;
  for (Printer* p : std::initializer_list<Printer*>{&text.p, &json.p}) {
    p->header("\"x\"", "D:\\\x1b[2J", false);
    p->match(1, evil, "");
    p->sizes({Sized{{evil, ""}, {1, 1, 0}}});
    p->app(1, apps::App{"n\x1b[1m", "C:\\\x1b[1m", "", "", "1\x1b[0m"});
    Outcome o;
    o.query = folderQuery("x");
    o.count = 1;
    o.opened = evil;
    p->summary(o);
  }
  const std::string& t = text.text();
  EXPECT_EQ(t.find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(t.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(t.find("\x1b[1mC"), std::string::npos);
  EXPECT_NE(t.find("x\\x1b[31my"), std::string::npos);
  EXPECT_NE(t.find(kOpenedLabel.substr(0, kOpenedLabel.size() - 1) + "\x1b[0m " + std::string(kDir) + "x\\x1b[31my\n"),
            std::string::npos);
  EXPECT_NE(t.find("(1\\x1b[0m)"), std::string::npos);
  EXPECT_NE(json.text().find("x\\u001b[31my"), std::string::npos);
}

}  // namespace
}  // namespace cli
