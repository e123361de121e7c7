/*
 * The file dialog is tested along both of its routes: through the external zenity program and,
 * when none is on the PATH, through the toolkit's own widget dialog. For the first route, a script
 * written by StandIn() records its arguments and prints a prepared answer, so a test can check
 * what was asked as well as what came back. Store() seeds the settings file with the folder, name
 * and filter of a given use, and the tests read the same keys back to see what the dialog saved.
 * Widget dialogs are answered through steps() queued before the blocking call.
 */
#include "naxo/app/qfiledlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "naxo/app/qbutton.h"
#include "naxo/app/qfiledialog.h"
#include "naxo/app/qlistbox.h"
#include "naxo/app/tests/widgetfixture.h"
#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"

namespace {

// An empty result stands for a failed getcwd.
std::string Cwd() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// A folder with a stand-in zenity first on the PATH: it writes its
// arguments, one a line, and answers with a fixed text and exit code.
class FileDlgGL : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    const char* path = getenv("PATH");
    oldPath = path ? path : "";
    bin = dir.Path() + "/bin";
    mkdir(bin.c_str(), 0755);
    // With the test folder first, its zenity is found ahead of an installed one, while the rest of
    // the PATH still supplies the tools that scripts need.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    ini = dir.File("settings.ini");
  }
  // PATH belongs to the whole process, so it has to be restored for the tests that follow.
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    WidgetFixture::TearDown();
  }
  // The answer is placed between single quotes in the script, so it must not contain one itself.
  // Each run overwrites the args file, which therefore describes the latest call only.
  void StandIn(const std::string& answer, int exitCode) {
    const std::string script = bin + "/zenity";
    std::ofstream out(script);
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir.File("args")
        << "'\nprintf '%s\\n' '" << answer << "'\nexit " << exitCode << "\n";
    // Closing writes out the buffered text, so the script is complete before it can be run.
    out.close();
    chmod(script.c_str(), 0755);
  }
  // One line holds one argument, so spaces within an argument survive, but a newline in it would
  // split it in two.
  std::vector<std::string> Args() const {
    std::ifstream in(dir.File("args"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  // This writes the file through a QInfo of its own. The tests call it before they open theirs, so
  // that the stored values are there to be read.
  void Store(const char* name, const char* key, const char* value) {
    QInfo info(ini.c_str());
    const std::string full = std::string("qfiledlg.") + name + "." + key;
    info.SetString(full.c_str(), value);
    info.Write();
  }

  TempDir dir{false};
  std::string oldPath;
  std::string bin;
  std::string ini;
};

TEST_F(FileDlgGL, SystemDialogGetsItsArgumentsAndTheAnswerIsStored) {
  Store("track", "dir", "/data/tracks");
  Store("track", "file", "ring.trk");
  Store("track", "filter", "*.trk");
  StandIn("/home/user/my tracks/new.trk", 0);
  const std::string before = Cwd();
  QInfo settings(ini.c_str());
  char out[256];
  ASSERT_TRUE(QFileDlg("Save track", &settings, "track", out, sizeof out));
  EXPECT_STREQ(out, "/home/user/my tracks/new.trk");
  // Stored folder and file name are joined into one path, and the stored filter comes before the
  // catch-all. "Save track" stays a single argument despite its space.
  EXPECT_EQ(Args(), (std::vector<std::string>{"--file-selection", "--title=Save track", "--save",
                                              "--confirm-overwrite",
                                              "--filename=/data/tracks/ring.trk",
                                              "--file-filter=TRK files (*.trk) | *.trk",
                                              "--file-filter=All files (*.*) | *"}));
  EXPECT_EQ(Cwd(), before);
  // A second QInfo reads the file afresh, which shows that the answer reached the disk and not
  // just the settings object. It is split at its last slash into folder and name.
  QInfo written(ini.c_str());
  char value[256];
  written.GetString("qfiledlg.track.dir", value, "");
  EXPECT_STREQ(value, "/home/user/my tracks");
  written.GetString("qfiledlg.track.file", value, "");
  EXPECT_STREQ(value, "new.trk");
}

TEST_F(FileDlgGL, TitleChoosesSaveOrOpen) {
  struct Case {
    // Letter case does not matter, and "Export" counts as saving too.
    const char* title;
    bool save;
  } cases[] = {{"Save track", true}, {"save track", true}, {"Export car", true}, {"Open", false}};
  StandIn("/x/y", 0);
  for (const Case& c : cases) {
    EXPECT_EQ(QFileDlgIsSave(c.title), c.save) << c.title;
    char out[64];
    // Null settings are accepted: the dialog then runs without stored values.
    ASSERT_TRUE(QFileDlg(c.title, nullptr, "use", out, sizeof out)) << c.title;
    const std::vector<std::string> args = Args();
    const bool saw = std::find(args.begin(), args.end(), "--save") != args.end();
    EXPECT_EQ(saw, c.save) << c.title;
  }
}

TEST_F(FileDlgGL, FilterTextsFromTheStoredFilter) {
  struct Case {
    const char* stored;
    // Only the first three letters of an extension are raised, so jpeg becomes JPEg. A stored text
    // that is empty or lacks the "*." yields the catch-all alone, spelt with a capital F there.
    std::vector<std::string> names;
  } cases[] = {{"*.jpeg", {"JPEg files (*.jpeg)", "All files (*.*)"}},
               {"*.dof", {"DOF files (*.dof)", "All files (*.*)"}},
               {"", {"All Files (*.*)"}},
               {"dof", {"All Files (*.*)"}}};
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const OsFileFilter& f : QFileDlgFilters(c.stored))
      names.push_back(f.name);
    EXPECT_EQ(names, c.names) << c.stored;
  }
}

TEST_F(FileDlgGL, CancelAndNoOutPathStoreNothing) {
  Store("car", "file", "old.car");
  QInfo settings(ini.c_str());
  // Exit code 1 is a cancel: the call returns false and leaves the buffer as it was.
  StandIn("", 1);
  char out[64] = "untouched";
  EXPECT_FALSE(QFileDlg("Open car", &settings, "car", out, sizeof out));
  EXPECT_STREQ(out, "untouched");
  StandIn("/a/new.car", 0);
  // Without an out path the call still reports success, but the stored name remains old.car.
  EXPECT_TRUE(QFileDlg("Open car", &settings, "car", nullptr, 0));
  char value[64];
  settings.GetString("qfiledlg.car.file", value, "");
  EXPECT_STREQ(value, "old.car");
  // A long answer is cut to the buffer.
  char small[8];
  // Eight bytes hold seven characters and the terminator.
  EXPECT_TRUE(QFileDlg("Open car", &settings, "car", small, sizeof small));
  EXPECT_STREQ(small, "/a/new.");
}

TEST_F(FileDlgGL, WithoutZenityTheWidgetDialogIsDrivenByKeys) {
  setenv("PATH", bin.c_str(), 1);  // an empty folder: no zenity at all
  const std::string folder = dir.Path() + "/tracks";
  mkdir(folder.c_str(), 0755);
  Store("track", "dir", folder.c_str());
  QInfo settings(ini.c_str());
  // This turns true only if the queued step runs, which shows that the widget dialog took over.
  bool listed = false;
  steps().push_back([&] {
    listed = QCurrentApp() != nullptr;
    Type("mine");
    Key(SDL_SCANCODE_RETURN);
  });
  const std::string before = Cwd();
  char out[512];
  ASSERT_TRUE(QFileDlg("Open track", &settings, "track", out, sizeof out));
  EXPECT_TRUE(listed);
  // The typed name had no folder, so the stored one is put in front.
  EXPECT_EQ(std::string(out), folder + "/mine");
  EXPECT_EQ(Cwd(), before);
}

TEST_F(FileDlgGL, WidgetDialogEntersFoldersAndComesBack) {
  const std::string folder = dir.Path() + "/top";
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/inner").c_str(), 0755);
  const QRect r(100, 20, 400, 510);
  QFileDialog dialog(shell, &r, "Open");
  dialog.SetDir(folder.c_str());
  dialog.Refresh(folder.c_str());
  ASSERT_EQ(dialog.GetList()->GetCount(), 2);  // ".." and "inner"
  // Choosing the folder and checking the result are separate steps, so the dialog can act on the
  // selection in between. Index 1 is "inner", after the ".." entry.
  steps().push_back([&] { dialog.GetList()->Select(1); });
  steps().push_back([&] {
    EXPECT_EQ(std::string(dialog.GetDir()), folder + "/inner");
    // The button's position is looked up when the step runs, and the click lands 10 pixels inside
    // it.
    const QRect parent = dialog.GetParentButton()->GetRect();
    Click(parent.x + 10, parent.y + 10);
  });
  steps().push_back([&] {
    EXPECT_EQ(std::string(dialog.GetDir()), folder);
    const QRect cancel = dialog.GetCancelButton()->GetRect();
    Click(cancel.x + 10, cancel.y + 10);
  });
  EXPECT_EQ(dialog.Run(), QFileDialog::RESULT_CANCEL);
}

}  // namespace
