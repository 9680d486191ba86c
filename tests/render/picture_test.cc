// Pages as pictures with real letters: golden pictures of captured pages,
// the fonts, PNG files, and ceptview --png.

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cept/receiver.h"
#include "picture_compare.h"
#include "render/font_glyphs.h"
#include "render/gui_application.h"
#include "render/page_pictures.h"
#include "render/png_file.h"
#include "render_test_support.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using render::Image;
using render::PagePictures;
using render::RenderOptions;
using namespace render::testing;

class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui_ = std::make_unique<render::OffscreenGui>(); }
  static void TearDownTestSuite() { gui_.reset(); }
  void SetUp() override {
    scratch_ = fs::temp_directory_path() / ("kvt-render-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  static cept::Receiver& decode(cept::Receiver& receiver, const std::string& fixture) {
    receiver.feed(readFile(fixtureDir() / fixture));
    return receiver;
  }

  static inline std::unique_ptr<render::OffscreenGui> gui_;
  fs::path scratch_;
};

TEST_F(Pictures, CapturedPagesLookAsTheirGoldenPictures) {
  // Mosaics and wedges, DRCS glyphs in colour, the palette and colour
  // tables, double size and height, the 20-row format.
  const char* pages[] = {"mosaic_travel_menu", "keydef_postal_menu", "bank_postbank_menu", "double_size_intro",
                         "rows20_test_list", "polarity_double_width"};
  PagePictures pictures;
  ASSERT_EQ(pictures.fontProblem(), "");
  for (const char* page : pages) {
    cept::Receiver receiver;
    const Image& image = pictures.draw(decode(receiver, std::string(page) + ".cept").screen(), {});
    const Comparison comparison = compareWithGolden(image, dataDir() / (std::string(page) + ".png"), page);
    EXPECT_TRUE(comparison.same) << page << ": " << comparison.report;
  }
}

TEST_F(Pictures, EveryCapturedPageBecomesAPngFileInTheScreensShapeOrAsItsGrid) {
  PagePictures pictures;
  for (const std::string& name : fixtureNames()) {
    cept::Receiver receiver;
    const cept::Screen& screen = decode(receiver, name).screen();
    const fs::path file = scratch_ / (name + ".png");
    render::Status status = pictures.save(screen, file);
    ASSERT_TRUE(status.ok()) << name << ": " << status.message();
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(480, 360)) << name << ": 4:3";
    status = pictures.save(screen, file, {}, render::PictureShape::RawGrid);
    ASSERT_TRUE(status.ok()) << name << ": " << status.message();
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(render::kPageWidth, render::kPageHeight))
        << name;
  }
}

// The screen's shape keeps 4:3 at every scale; at even scales the grid's
// pixels are drawn 2 wide and 3 tall, so nothing is smoothed at all.
TEST_F(Pictures, TheScreensShapeIsFourToThreeAtEveryScale) {
  PagePictures pictures;
  cept::Receiver receiver;
  const cept::Screen& screen = decode(receiver, "bank_postbank_menu.cept").screen();
  for (int scale = 1; scale <= render::kMaxScale; ++scale) {
    RenderOptions options;
    options.scaleX = scale;
    const QImage picture = pictures.drawScreen(screen, options);
    EXPECT_EQ(picture.size(), QSize(480 * scale, 360 * scale)) << scale;
  }
  const QImage twice = pictures.drawScreen(screen, render::kScreenPicture).convertToFormat(QImage::Format_RGBA8888);
  EXPECT_EQ(twice, render::asQImage(pictures.draw(screen, render::kScreenPicture)));
}

TEST_F(Pictures, LettersComeFromTheFontAndComposedLettersCarryTheirMarks) {
  std::unique_ptr<render::FontGlyphs> fonts;
  ASSERT_TRUE(render::FontGlyphs::load(fonts).ok());
  const auto draw = [&](render::Letter letter) {
    render::Coverage out(24, 30);
    fonts->draw(letter, out);
    out.settle();
    return out;
  };
  const auto inkAbove = [](const render::Coverage& c, int rows) {
    int ink = 0;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < c.width; ++x) ink += c.at(x, y);
    }
    return ink;
  };
  EXPECT_FALSE(draw({U'A'}).blank);
  EXPECT_FALSE(draw({U'\u00A7'}).blank) << "§ from the supplementary set";
  EXPECT_FALSE(draw({U'\u215B'}).blank) << "⅛, which only the fallback font has";
  EXPECT_TRUE(draw({U' '}).blank);
  // ä's dots stand above the x-height, where a has no ink; a mark with no
  // precomposed letter (q with caron) is drawn over its letter all the same.
  EXPECT_GT(inkAbove(draw({U'a', U'\u0308'}), 11), inkAbove(draw({U'a'}), 11) + 500);
  EXPECT_GT(inkAbove(draw({U'q', U'\u030C'}), 11), inkAbove(draw({U'q'}), 11) + 500);
}

TEST_F(Pictures, WithoutFontsLettersAreBoxesAndTheProblemIsNamed) {
  PagePictures pictures(scratch_ / "no-fonts");
  EXPECT_NE(pictures.fontProblem().find("no-fonts"), std::string::npos) << pictures.fontProblem();
  cept::Receiver receiver;
  receiver.feed(hex("1f 2f 42 41"));
  const Image& image = pictures.draw(receiver.screen(), {});
  EXPECT_EQ(render::rgbOf(image.pixel(2, 2)), kWhiteRgb) << "the box's top left corner";
}

TEST_F(Pictures, PngFilesAreWrittenWholeOrNotAtAll) {
  const Image image(480, 240);
  const fs::path file = scratch_ / "page.png";
  ASSERT_TRUE(render::savePng(image, file).ok());
  EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(480, 240));

  const render::Status missingDir = render::savePng(image, scratch_ / "missing" / "page.png");
  EXPECT_EQ(missingDir.code(), render::Status::Code::WriteFailed);
  EXPECT_NE(missingDir.message().find("missing"), std::string::npos) << missingDir.message();
  EXPECT_EQ(render::savePng(image, "").code(), render::Status::Code::BadArgument);
  EXPECT_EQ(render::savePng(Image(), file).code(), render::Status::Code::BadArgument);
  EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(480, 240)) << "the earlier file is kept";

  // A pipe or device under the name is not replaced by a file (for root,
  // /dev/null could be); nor is the one a link leads to.
  const fs::path pipe = scratch_ / "pipe.png";
  const fs::path link = scratch_ / "link.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, link);
  for (const fs::path& target : {pipe, link}) {
    const render::Status refused = render::savePng(image, target);
    EXPECT_EQ(refused.code(), render::Status::Code::BadArgument) << target;
    EXPECT_NE(refused.message().find("keine gewöhnliche Datei"), std::string::npos) << refused.message();
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
}

struct ProgramRun {
  int exitCode = -1;
  std::string err;
};

// Runs ceptview with the given arguments, no shell in between; its error
// output is also kept in errFile.
ProgramRun ceptview(const std::vector<std::string>& arguments, const fs::path& errFile) {
  test_support::ChildCommand command;
  command.arguments = {CEPTVIEW_PATH};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  const test_support::ChildResult result = test_support::run(command);
  std::ofstream(errFile, std::ios::binary) << result.err;
  return {result.exitCode, result.err};
}

TEST_F(Pictures, CeptviewDrawsThePageItDecodes) {
  const fs::path err = scratch_ / "err";
  const fs::path out = scratch_ / "menu.png";
  const std::string fixture = (fixtureDir() / "bank_postbank_menu.cept").string();
  cept::Receiver receiver;
  const cept::Screen& screen = decode(receiver, "bank_postbank_menu.cept").screen();
  PagePictures pictures;
  RenderOptions twice;
  twice.scaleX = twice.scaleY = 2;
  struct Case {
    std::vector<std::string> shape;
    QImage expected;
  };
  const Case cases[] = {
      {{}, pictures.drawScreen(screen, {})},
      {{"--scale=2"}, pictures.drawScreen(screen, twice)},
      {{"--raw-grid"}, render::asQImage(pictures.draw(screen, {})).copy()},
      {{"--raw-grid", "--scale", "2"}, render::asQImage(pictures.draw(screen, twice)).copy()},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--png", out.string(), fixture};
    arguments.insert(arguments.end(), c.shape.begin(), c.shape.end());
    ASSERT_EQ(ceptview(arguments, err).exitCode, 0) << readFile(err);
    const QImage written = QImage(QString::fromStdString(out.string())).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(written.size(), c.expected.size()) << arguments.back();
    EXPECT_EQ(written, c.expected.convertToFormat(QImage::Format_RGBA8888)) << "the program's picture is the library's";
  }
}

TEST_F(Pictures, CeptviewPictureErrorsHaveTheirExitCodes) {
  const fs::path err = scratch_ / "err";
  const std::string fixture = (fixtureDir() / "cursor_only.cept").string();
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"--png"}, 2, "--png braucht einen Wert"},
      {{"--png=", fixture}, 2, "--png braucht einen Dateinamen"},
      {{"--png", "a.png", fixture, fixture}, 2, "genau eine Datei"},
      {{"--png", "a.png", "--scale", "9", fixture}, 2, "1 bis 8"},
      {{"--png", (scratch_ / "x.png").string(), (scratch_ / "absent.cept").string()}, 1, "absent.cept"},
      {{"--png", (scratch_ / "no" / "x.png").string(), fixture}, 3, "Bild nicht gespeichert"},
      {{"--png", (scratch_ / "pipe.png").string(), fixture}, 3, "keine gewöhnliche Datei"},
  };
  ASSERT_EQ(::mkfifo((scratch_ / "pipe.png").c_str(), 0600), 0);
  for (const Case& c : cases) {
    const ProgramRun run = ceptview(c.arguments, err);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(fs::is_fifo(scratch_ / "pipe.png"));
}

}  // namespace
