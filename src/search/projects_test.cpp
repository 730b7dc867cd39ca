#include <gtest/gtest.h>

#include <algorithm>

#include "search/projects.h"
#include "search/search.h"
#include "test_util.h"

namespace search {
namespace {

Listing listingOf(std::initializer_list<const char*> names) {
  Listing l;
  for (const char* n : names) l.add(n, 0, 0, 0);
  return l;
}

TEST(Projects, LabelsFromMarkers) {
  struct Case {
    std::initializer_list<const char*> names;
    const char* want;
  } cases[] = {
      {{"package.json", ".git"}, "Node.js"},
      {{".git"}, "Git"},
      {{"go.mod", "Cargo.toml", ".git"}, "Go, Rust"},
      {{"pyproject.toml", "requirements.txt"}, "Python"},
      {{"CMakeLists.txt", "app.vcxproj"}, "C/C++"},
      {{"App.sln", "Core.csproj"}, ".NET"},
      {{"build.gradle.kts", "build.gradle"}, "Java, Kotlin"},
      {{"GEMFILE", "Pipfile", "setup.py"}, "Python, Ruby"},
      {{"ProjectSettings", "composer.json", "pubspec.yaml", "pom.xml"}, "Java, PHP, Flutter, Unity"},
      {{"ÑANDÚ.SLN"}, ".NET"},             // extensions are compared after Unicode lower-casing
      {{"CMAKEL\u0130STS.TXT"}, "C/C++"},  // İ lowers to i
      {{"package.j\u017fon"}, ""},         // ſ is lower case already: not s
      {{"package.json.bak", "x.sln.txt", "sln", "README.md"}, ""},
      {{}, ""},
  };
  std::string scratch;  // shared by the cases, as by a worker's folders
  for (const Case& c : cases) EXPECT_EQ(detectProject(listingOf(c.names), scratch), c.want) << *c.names.begin();
}

// The lookup finds every marker of the table under its own row, and only
// names as the callers lower them.
TEST(Projects, MarkerKindOfLowerCasedNames) {
  for (std::size_t row = 0; row < kProjectKindCount; ++row) {
    const ProjectKind& k = kProjectKinds[row];
    for (const char* name : k.names) {
      if (name == nullptr) continue;
      EXPECT_EQ(markerKind(name), static_cast<int>(row)) << name;
    }
    for (const char* ext : k.extensions) {
      if (ext == nullptr) continue;
      EXPECT_EQ(markerKind(std::string("app") + ext), static_cast<int>(row)) << ext;
      EXPECT_EQ(markerKind(ext), static_cast<int>(row)) << ext;  // the name is its own extension
    }
  }
  EXPECT_EQ(markerKind("a.b/c"), -1);   // no extension after the last full stop
  EXPECT_EQ(markerKind("Go.mod"), -1);  // callers lower-case first
  EXPECT_EQ(markerKind(""), -1);
}

std::vector<std::string> projectsFound(const testutil::TempDir& t, Options o) {
  o.Root = t.path();
  o.Projects = true;
  Walk w = Start(base::CancelToken(), std::move(o));
  std::vector<std::string> out;
  while (auto r = w.results->recv()) {
    std::string rel = r->Path.substr(t.path().size() + 1);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    out.push_back(rel + " [" + r->Project + "]");
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Projects, WalkReportsProjectFoldersWithoutEnteringThem) {
  testutil::TempDir t;
  t.write("go.mod");  // the root itself is never reported
  t.write("web/package.json");
  t.mkdir("web/.git");
  t.write("web/nested/Cargo.toml");                // inside a project: not reported
  t.write("tools/cli/.git", "gitdir: elsewhere");  // a .git file counts too
  t.write("tools/Lib/CMakeLists.txt");
  t.write(".oculto/go.mod");
  t.mkdir("plain/deeper");

  using V = std::vector<std::string>;
  EXPECT_EQ(projectsFound(t, {}), (V{"tools/Lib [C/C++]", "tools/cli [Git]", "web [Node.js]"}));

  Options hidden;
  hidden.IncludeHidden = true;
  EXPECT_EQ(projectsFound(t, hidden), (V{".oculto [Go]", "tools/Lib [C/C++]", "tools/cli [Git]", "web [Node.js]"}));

  // A project whose own name does not match is neither reported nor entered.
  Options named;
  named.Matcher = NewMatcher("lib").value();
  EXPECT_EQ(projectsFound(t, named), (V{"tools/Lib [C/C++]"}));
  named.Matcher = NewMatcher("nested").value();
  EXPECT_EQ(projectsFound(t, named), V{});
}

#ifndef _WIN32
TEST(Projects, NameTestUsesTheWholeLinuxName) {
  testutil::TempDir t;
  t.write("web\\app/package.json");  // one folder whose name holds a backslash
  Options o;
  o.Matcher = NewMatcher("web\\app").value();
  // (projectsFound shows every backslash as a slash.)
  EXPECT_EQ(projectsFound(t, o), (std::vector<std::string>{"web/app [Node.js]"}));
}
#endif

}  // namespace
}  // namespace search
