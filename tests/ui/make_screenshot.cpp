// Writes the README's pictures of the window: a scan of generated sample modules, with the
// tree holding the modules that need patching and the patch list shown; with --russian, a
// Russian edition's plugins taken from its Morrowind.ini in code page 1251, caught during
// the scan of the last one, its books in the lower pane.
// Usage: make_screenshot [--russian] [--in FOLDER] [--stay] OUT.png
// --in makes the samples in FOLDER (which must not exist yet) instead of a folder of a fixed
// name; --stay keeps the window open afterwards, for a picture of the whole screen.

#include <QApplication>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "support/module_writer.h"
#include "support/window_fixture.h"
#include "ui/application.h"

namespace {

using qs::test::Book;

std::string sampleModule(const std::vector<Book>& books) {
  std::string bytes = qs::test::headerRecord("sample");
  for (const Book& book : books) bytes += qs::test::bookRecord(book);
  bytes += qs::test::record("MISC", qs::test::subrecord("NAME", qs::test::z("misc_quill")));
  return bytes;
}

Book book(std::string id, std::string model, std::string name, bool scripted) {
  Book b;
  b.id = std::move(id);
  b.model = std::move(model);
  b.name = std::move(name);
  if (scripted) b.script = "qs_sample_script";
  return b;
}

}  // namespace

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
  auto write = [&dir](const char* name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
      throw std::runtime_error("cannot write " + path);
    }
    return path;
  };
  QPixmap picture;
  if (russian) {
    // The game's folder: Morrowind.ini names the plugins in Windows-1251, Wine keeps them
    // under their UTF-8 names.
    std::filesystem::create_directory(dir / "Data Files");
    write("Morrowind.ini",
          "[Game Files]\r\n"
          "GameFile0=Morrowind.esm\r\n"
          "GameFile1=\xCA\xED\xE8\xE3\xE8 \xC1\xE0\xEB\xEC\xEE\xF0\xFB.esp\r\n"
          "GameFile2=\xC1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xEA\xE0 \xC2\xE8\xE2\xE5\xEA\xE0.esp\r\n");
    // "Книги Балморы.esp"
    write(
        "Data Files/\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8 "
        "\xD0\x91\xD0\xB0\xD0\xBB\xD0\xBC\xD0\xBE\xD1\x80\xD1\x8B.esp",
        sampleModule({book("bk_balmora_01", "m\\Text_Octavo_01.nif",
                           "\xD0\xF3\xEA\xEE\xE2\xEE\xE4\xF1\xF2\xE2\xEE \xEF\xEE "
                           "\xC1\xE0\xEB\xEC\xEE\xF0\xE5",
                           false)}));
    // "Библиотека Вивека.esp", its books in the titles of the Russian edition's kind.
    write(
        "Data Files/\xD0\x91\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5"
        "\xD0\xBA\xD0\xB0 \xD0\x92\xD0\xB8\xD0\xB2\xD0\xB5\xD0\xBA\xD0\xB0.esp",
        sampleModule(
            {book("bk_vivec_01", "m\\Text_Quarto_01.nif",
                  "\xCF\xF0\xEE\xEF\xEE\xE2\xE5\xE4\xE8 \xC2\xE8\xE2\xE5\xEA\xE0", false),
             book("bk_vivec_02", "m\\Text_Folio_02.nif",
                  "\xCD\xE0\xF1\xF2\xEE\xFF\xF9\xE0\xFF \xC1\xE0\xF0\xE5\xED\xE7\xE8\xFF", false),
             book("bk_vivec_03", "m\\Text_Scroll_01.nif", "\xD1\xE2\xE8\xF2\xEE\xEA", true),
             book("bk_vivec_04", "m\\Text_Octavo_01.nif",
                  "\xC6\xE8\xE7\xED\xFC \xEA\xF0\xE5\xF1\xF2\xFC\xFF\xED\xE8\xED\xE0", false)}));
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
    const std::vector<std::string> modules = {
        write("Balmora Library.esp",
              sampleModule(
                  {book("bk_balmora_01", "m\\Text_Octavo_01.nif", "Guide to Balmora", false),
                   book("bk_balmora_02", "m\\Text_Folio_02.nif", "The Real Barenziah", false)})),
        write("Vivec Scriptorium.esp",
              sampleModule({book("bk_vivec_01", "m\\Text_Quarto_01.nif", "Sermons", true)})),
        write("Sadrith Mora Books.esp",
              sampleModule({book("bk_sadrith_01", "m\\Text_Scroll_01.nif", "A Scroll", false)})),
        write("Quicksave.ess",
              sampleModule({book("bk_save_01", "m\\Text_Parchment_01.nif", "Notes", false)})),
    };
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
