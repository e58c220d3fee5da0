// Writes the README's pictures of the window: a scan of generated sample modules, with the
// tree holding the modules that need patching and the patch list shown; with --russian, a
// Russian edition's plugins taken from its Morrowind.ini in code page 1251, caught during
// the scan of the last one, its books in the lower pane in the Russian edition's order.
// Usage: make_screenshot [--russian] [--in FOLDER] [--stay] OUT.png
// --in makes the samples in FOLDER (which must not exist yet) instead of a folder of a fixed
// name; --stay keeps the window open afterwards, for a picture of the whole screen.

#include <QApplication>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "support/sample_modules.h"
#include "support/window_fixture.h"
#include "support/wine_prefix.h"  // writeFileAt
#include "ui/application.h"

using qs::test::sampleBook;
using qs::test::sampleModule;

int main(int argc, char** argv) {
  bool russian = false;
  bool stay = false;
  std::filesystem::path folder;
  bool usage = argc < 2;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--russian") {
      russian = true;
    } else if (arg == "--stay") {
      stay = true;
    } else if (arg == "--in" && i + 2 < argc) {
      folder = argv[++i];
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fprintf(stderr, "usage: make_screenshot [--russian] [--in FOLDER] [--stay] OUT.png\n");
    return 2;
  }
  const char* outPath = argv[argc - 1];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qs::ui::Application application(argc, argv);
  qs::test::WindowFixture f;
  // The tree shows full paths; a folder of a fixed name keeps the picture the same from
  // run to run.
  const std::filesystem::path dir =
      folder.empty() ? f.folder.path().parent_path() / "QS Patcher sample" : folder;
  std::error_code error;
  if (std::filesystem::exists(dir, error) || !std::filesystem::create_directories(dir, error)) {
    std::fprintf(stderr, "make_screenshot: %s exists already or cannot be made\n",
                 dir.string().c_str());
    return 1;
  }
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{dir};
  QPixmap picture;
  if (russian) {
    // The game's folder: Morrowind.ini names the plugins in Windows-1251, Wine keeps them
    // under their UTF-8 names.
    std::filesystem::create_directory(dir / "Data Files");
    qs::test::writeFileAt(
        dir / "Morrowind.ini",
        "[Game Files]\r\n"
        "GameFile0=Morrowind.esm\r\n"
        "GameFile1=\xCA\xED\xE8\xE3\xE8 \xC1\xE0\xEB\xEC\xEE\xF0\xFB.esp\r\n"
        "GameFile2=\xC1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xEA\xE0 \xC2\xE8\xE2\xE5\xEA\xE0.esp\r\n");
    // "Книги Балморы.esp"
    qs::test::writeFileAt(
        dir /
            "Data Files/\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8 "
            "\xD0\x91\xD0\xB0\xD0\xBB\xD0\xBC\xD0\xBE\xD1\x80\xD1\x8B.esp",
        sampleModule({sampleBook("bk_balmora_01", "m\\Text_Octavo_01.nif",
                                 "\xD0\xF3\xEA\xEE\xE2\xEE\xE4\xF1\xF2\xE2\xEE \xEF\xEE "
                                 "\xC1\xE0\xEB\xEC\xEE\xF0\xE5",
                                 false)}));
    // "Библиотека Вивека.esp", its books in the titles of the Russian edition's kind.
    qs::test::writeFileAt(
        dir /
            "Data Files/\xD0\x91\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5"
            "\xD0\xBA\xD0\xB0 \xD0\x92\xD0\xB8\xD0\xB2\xD0\xB5\xD0\xBA\xD0\xB0.esp",
        sampleModule(
            {sampleBook("bk_vivec_01", "m\\Text_Quarto_01.nif",
                        "\xCF\xF0\xEE\xEF\xEE\xE2\xE5\xE4\xE8 \xC2\xE8\xE2\xE5\xEA\xE0", false),
             sampleBook("bk_vivec_02", "m\\Text_Folio_02.nif",
                        "\xCD\xE0\xF1\xF2\xEE\xFF\xF9\xE0\xFF \xC1\xE0\xF0\xE5\xED\xE7\xE8\xFF",
                        false),
             sampleBook("bk_vivec_03", "m\\Text_Scroll_01.nif", "\xD1\xE2\xE8\xF2\xEE\xEA", true),
             sampleBook("bk_vivec_04", "m\\Text_Octavo_01.nif",
                        "\xC6\xE8\xE7\xED\xFC \xEA\xF0\xE5\xF1\xF2\xFC\xFF\xED\xE8\xED\xE0", false),
             // Titles left in Latin letters sort before the Cyrillic ones, as in the
             // Russian edition's own lists.
             sampleBook("bk_vivec_05", "m\\Text_Folio_02.nif", "N'Gasta! Kvata! Kvakis!", false),
             sampleBook("bk_vivec_06", "m\\Text_Quarto_01.nif", "Ald'ruhn", false)}));
    f.registry.value = dir.string();
    f.registry.acp = "1251";
    f.window.start();
    f.window.button(qs::TBItem3)->click();
    // The book list is shown while a module is read: the picture is the window as the
    // last module's walk leaves it.
    f.toolkit.beforePump = [&] {
      if (!f.form.lvdisplay.visible() || f.form.lvdisplay.rowCount() == 0) return;
      f.window.refresh();
      QApplication::processEvents();
      picture = f.window.grab();
    };
    f.window.button(qs::TBItem4)->click();
    f.toolkit.beforePump = nullptr;
  } else {
    std::vector<std::string> modules;
    for (const std::filesystem::path& path : qs::test::writeSampleModules(dir)) {
      modules.push_back(path.string());
    }
    f.window.start();
    f.toolkit.openAnswers.push_back(modules);
    f.window.button(qs::TBItem1)->click();
    f.window.button(qs::TBItem4)->click();
    f.window.refresh();
    QApplication::processEvents();
    picture = f.window.grab();
  }
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(outPath), "PNG")) {
    std::fprintf(stderr, "make_screenshot: cannot write %s\n", outPath);
    return 1;
  }
  std::printf("make_screenshot: wrote %s\n", outPath);
  std::fflush(stdout);
  return stay ? QApplication::exec() : 0;
}
