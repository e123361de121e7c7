// The installed-content scan over a data tree made by the test: skipped folders, repaired
// names (never over an existing folder), defaults, limits, sorting and look-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/race/rglobalinfo.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace fs = std::filesystem;

namespace {
// Paths are relative to the working directory, so a TempDir must exist before the first call. An
// empty ini text still creates the file, which is not the same case as a folder without one.
void Car(const std::string& folder, const std::string& ini) {
  fs::create_directories("data/cars/" + folder);
  TempDir::WriteFile("data/cars/" + folder + "/car.ini", ini);
}
void Track(const std::string& folder, const std::string& ini) {
  fs::create_directories("data/tracks/" + folder);
  TempDir::WriteFile("data/tracks/" + folder + "/track.ini", ini);
}
}  // namespace

TEST(RGlobalInfo, CarsSkipDefaultAndGhostsAndRepairTheirFolderNames) {
  TempDir dir;
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Car("Default", "car\n{\n  name=Base\n}\n");
  Car("abc_ghost", "car\n{\n  name=Ghost\n}\n");
  Car("my car", "car\n{\n  name=Mine\n}\n");
  Car("Zed", "car\n{\n  name=Zed Car\n  year=1999\n}\n");
  Car("alpha", "car\n{\n  name=Alpha\n  credits=us\n  comments=quick\n}\n");
  Car("bare", "");
  // A folder without car.ini is left out of the list, while "bare" with its empty file is listed
  // under default values.
  fs::create_directories("data/cars/empty");
  // The lower-case name is taken: the rename must not replace it.
  Car("taken", "car\n{\n  name=Taken\n}\n");
  // Needs a file system that tells upper from lower case; otherwise both calls would write to one
  // folder.
  Car("Taken", "car\n{\n  name=Other\n}\n");

  RGlobalInfo info;
  // The scan also changes the disk: it renames folders as it meets them. The warnings must be
  // captured before this call.
  info.FindAllCars();
  EXPECT_EQ(warnings.Count("car 'my car' has space in directory name; renaming to use underscores"), 1);
  EXPECT_EQ(warnings.Count("car 'Zed' has uppercase characters; renaming to lowercase"), 1);
  EXPECT_EQ(warnings.Count("Rename (data/cars/Taken to data/cars/taken) failed"), 1);
  EXPECT_TRUE(fs::exists("data/cars/my_car/car.ini"));
  EXPECT_TRUE(fs::exists("data/cars/zed/car.ini"));
  EXPECT_TRUE(fs::exists("data/cars/Taken/car.ini"));
  // The contents prove that the existing folder was neither replaced nor merged with "Taken".
  EXPECT_EQ(TempDir::ReadFile("data/cars/taken/car.ini"), "car\n{\n  name=Taken\n}\n");

  // The renamed folders are missing from this scan; the clashing one keeps its name.
  EXPECT_EQ(info.FindCar("my car"), nullptr);
  EXPECT_EQ(info.FindCar("my_car"), nullptr);
  // Both are passed over by folder name, although each has a valid car.ini.
  EXPECT_EQ(info.FindCar("Default"), nullptr);
  EXPECT_EQ(info.FindCar("abc_ghost"), nullptr);
  ASSERT_NE(info.FindCar("alpha"), nullptr);
  EXPECT_STREQ(info.FindCar("alpha")->credits.cstr(), "us");
  ASSERT_NE(info.FindCar("bare"), nullptr);
  EXPECT_STREQ(info.FindCar("bare")->name.cstr(), "<untitled>");
  EXPECT_STREQ(info.FindCar("bare")->year.cstr(), "");
  EXPECT_NE(info.FindCar("Taken"), nullptr);
  EXPECT_EQ(info.FindCar("empty"), nullptr);
  // Nine folders were made. Default and abc_ghost are skipped, my car and Zed were renamed during
  // the scan, and empty has no ini file, which leaves four.
  EXPECT_EQ(info.GetCarCount(), 4);  // alpha, bare, taken, Taken

  // A second scan of the same object changes nothing; a new one finds the repaired folders.
  info.FindAllCars();
  EXPECT_EQ(info.GetCarCount(), 4);
  RGlobalInfo again;
  // No FindAllCars call comes before this: the look-up runs the scan itself when the object has
  // not scanned yet.
  EXPECT_NE(again.FindCar("my_car"), nullptr);
  EXPECT_NE(again.FindCar("zed"), nullptr);

  // Sorting goes by the name in the ini, not by folder: "Taken" sorts as Other, ahead of "taken",
  // and "<" comes before the letters. All six cars are there now that the repaired folders count.
  again.SortCars();
  std::string order;
  for (int i = 0; i < again.GetCarCount(); i++)
    order += std::string(again.GetCar(i)->name.cstr()) + ",";
  EXPECT_EQ(order, "<untitled>,Alpha,Mine,Other,Taken,Zed Car,");
}

TEST(RGlobalInfo, TracksKeepDefaultsAndTheListLimit) {
  TempDir dir;
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Track("Default", "track\n{\n  name=Upper Default\n}\n");
  // Just the lower-case spelling is skipped. "Default" stays a candidate, so with the 500 numbered
  // tracks there are 501, one more than the list holds.
  Track("default", "track\n{\n  name=Skipped\n}\n");
  // Unlike a car folder without an ini file, which is checked here just for its absence from the
  // list, this one must produce a warning.
  fs::create_directories("data/tracks/no_ini");
  for (int i = 0; i < RGlobalInfo::kMaxTracks; i++)
    Track("t" + std::to_string(i), "track\n{\n  name=T" + std::to_string(i) + "\n}\n");
  RGlobalInfo info;
  info.FindAllTracks();
  EXPECT_EQ(info.GetTrackCount(), RGlobalInfo::kMaxTracks);
  EXPECT_EQ(warnings.Count("Too many tracks to fit in list of tracks (max=500)"), 1);
  EXPECT_EQ(warnings.Count("Track directory 'no_ini' does not contain a track.ini file"), 1);
  EXPECT_EQ(info.FindTrack("default"), nullptr);
  // Whichever folder fell beyond the limit, the others carry their defaults.
  const RTrackInfo* t = info.FindTrack("t1") ? info.FindTrack("t1") : info.FindTrack("t2");
  // One candidate at most is dropped, so t1 and t2 can't both be missing, whatever order the
  // folders are read in.
  ASSERT_NE(t, nullptr);
  // These ini files hold nothing but a name, so the values below are the defaults. A track without
  // a year gets a placeholder text, while a car without one gets an empty string.
  EXPECT_STREQ(t->version.cstr(), "010f");
  EXPECT_STREQ(t->year.cstr(), "<unknown year>");
  EXPECT_STREQ(t->length.cstr(), "<unknown length>");
  EXPECT_STREQ(t->creator.cstr(), "<unknown creator>");
  EXPECT_STREQ(t->id.cstr(), "unknown_trk");
}

TEST(RGlobalInfo, ATrackFolderNamedDefaultWithUpperCaseIsListed) {
  TempDir dir;
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  Track("Default", "track\n{\n  name=Upper\n  version=020a\n}\n");
  Track("my ring", "track\n{\n  name=Ring\n}\n");
  RGlobalInfo info;
  // The look-up starts the scan here too, and the rename checked below is a result of it. The skip
  // test for tracks is case-sensitive, whereas a car folder called "Default" is skipped.
  ASSERT_NE(info.FindTrack("Default"), nullptr);
  EXPECT_STREQ(info.FindTrack("Default")->version.cstr(), "020a");
  EXPECT_EQ(warnings.Count("track 'my ring' has space in directory name"), 1);
  EXPECT_TRUE(fs::exists("data/tracks/my_ring/track.ini"));
}

TEST(RGlobalInfo, EventTypeNames) {
  EXPECT_STREQ(tvGetEventTypeName(0), "Qualifying");
  EXPECT_STREQ(tvGetEventTypeName(1), "Qualifying+Racing");
  EXPECT_STREQ(tvGetEventTypeName(2), "Racing");
  // Values just outside 0 to 2, on either side, give a placeholder text, so a caller can print the
  // result without checking the type first.
  EXPECT_STREQ(tvGetEventTypeName(3), "<?eventType?>");
  EXPECT_STREQ(tvGetEventTypeName(-1), "<?eventType?>");
}
