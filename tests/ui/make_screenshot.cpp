// Writes the README's picture of the window: a scan of generated sample modules, with the
// tree holding the modules that need patching and the patch list shown.
// Usage: make_screenshot OUT.png

#include <QApplication>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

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
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_screenshot OUT.png\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qs::ui::Application application(argc, argv);
  qs::test::WindowFixture f;
  // The tree shows full paths; a folder of a fixed name keeps the picture the same from
  // run to run.
  const std::filesystem::path dir = f.folder.path().parent_path() / "QS Patcher sample";
  std::error_code error;
  if (!std::filesystem::create_directory(dir, error)) {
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
  if (!f.window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "make_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("make_screenshot: wrote %s\n", argv[1]);
  return 0;
}
