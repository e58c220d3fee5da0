// What only Windows has of file access: files opened without sharing, and a module that
// another program holds open (the game, an editor) cannot be replaced.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "module/read_stream.h"
#include "platform/file_system.h"
#include "platform/mapped_view_win32.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

using test::readFile;
using test::TempDir;

// A handle held as another program would hold it.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherProgram() {
    if (opened()) CloseHandle(handle_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(FileSharing, AModuleIsReadWithoutSharing) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "TES3");
  {
    const OtherProgram game(module, GENERIC_READ, 0);
    ASSERT_TRUE(game.opened());
    EXPECT_THROW(systemFileSystem().openRead(module), FileError);
  }
  const auto input = systemFileSystem().openRead(module);
  const OtherProgram writer(module, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_FALSE(writer.opened()) << "another program could write the module while it is read";
}

// Two runs reading the data file at once, or a scanner glancing at a module, take it for
// moments only: neither a read nor a hold may fail for that.
TEST(FileSharing, AFileTakenForAMomentIsWaitedFor) {
  for (const bool held : {false, true}) {
    TempDir dir;
    const std::string module = dir.write("Mod.esp", "TES3");
    auto other = std::make_unique<OtherProgram>(module, GENERIC_READ, 0);
    ASSERT_TRUE(other->opened());
    std::thread letGo([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      other.reset();
    });
    try {
      const auto input =
          held ? systemFileSystem().openHeld(module) : systemFileSystem().openRead(module);
      EXPECT_EQ(input->size(), 4u);
    } catch (const FileError& error) {
      ADD_FAILURE() << (held ? "held: " : "read: ") << error.what();
    }
    letGo.join();
  }
}

TEST(FileSharing, AModuleHeldOpenByAnotherProgramIsNotReplaced) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "old module");
  const std::string temp = dir.write("tempfile.tmp", "patched module");
  {
    const OtherProgram game(module, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(game.opened());
    EXPECT_THROW(systemFileSystem().replace(temp, module), FileError);
    EXPECT_EQ(readFile(module), "old module");
    EXPECT_EQ(readFile(temp), "patched module");
  }
  systemFileSystem().replace(temp, module);
  EXPECT_EQ(readFile(module), "patched module");
}

TEST(FileSharing, AModuleOneRunHoldsIsBusyToAnotherAndAFolderIsNoModule) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "TES3");
  {
    const auto held = systemFileSystem().openHeld(module);
    EXPECT_THROW(systemFileSystem().openHeld(module), FileBusy);
  }
  EXPECT_NO_THROW(systemFileSystem().openHeld(module));
  const std::string folder = dir.file("Folder.esp");
  std::filesystem::create_directory(folder);
  try {
    systemFileSystem().openRead(folder);
    ADD_FAILURE() << "a folder was opened as a module";
  } catch (const FileError& error) {
    EXPECT_EQ(error.reason(), kNotRegularFile);
  }
}

TEST(FileSharing, TheTimeIsSetWhileAnotherProgramReadsTheModule) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", "module");
  const OtherProgram reader(module, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(reader.opened());
  const FileTime time{1'061'769'600, 0};
  systemFileSystem().setLastWrite(module, time);
  EXPECT_EQ(systemFileSystem().status(module).lastWrite, time);
}

// The tables keep viewing a module after its walk; a patch or restore replaces it meanwhile.
TEST(FileSharing, AModuleStillViewedIsReplacedAndTheViewKeepsItsBytes) {
  TempDir dir;
  const std::string old(200000, 'o');
  const std::string module = dir.write("Mod.esp", old);
  const std::string temp = dir.write("tempfile.tmp", "patched module");
  SharedBytes bytes = systemFileSystem().openRead(module)->map();
  ASSERT_NE(bytes, nullptr) << "a module on a local disk is read, not mapped";
  const char* const start = bytes->data();
  systemFileSystem().replace(temp, module);
  EXPECT_EQ(readFile(module), "patched module");
  EXPECT_EQ(bytes->data(), start);
  EXPECT_EQ(*bytes, old);
  bytes.reset();
  EXPECT_EQ(readFile(module), "patched module");
}

// The window keeps the last module's tables while the player goes on: an editor may save
// over that module, or the player remove it.
TEST(FileSharing, AModuleTheWindowHasReadStaysFreeForOtherPrograms) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", std::string(200000, 'o'));
  const ReadStream stream = ReadStream::openFile(unmappedFileSystem(), module);
  ASSERT_EQ(stream.size(), 200000);
  {
    const HANDLE editor = CreateFileA(module.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(editor, INVALID_HANDLE_VALUE) << "saving over it: error " << GetLastError();
    CloseHandle(editor);
  }
  EXPECT_EQ(readFile(module), "");
  EXPECT_TRUE(DeleteFileA(module.c_str())) << "error " << GetLastError();
  EXPECT_EQ(stream.bytes(), std::string(200000, 'o'));
}

TEST(FileSharing, AReadErrorInAViewGivesZerosInsteadOfEndingTheProgram) {
  TempDir dir;
  const std::string module = dir.write("Mod.esp", std::string(100000, 'm'));
  const SharedBytes bytes = systemFileSystem().openRead(module)->map();
  ASSERT_NE(bytes, nullptr);
  EXPECT_FALSE(zeroViewOnReadError(module.data())) << "an address outside every view";
  // What the system raises when a page of the view cannot be read in.
  const ULONG_PTR details[] = {0, reinterpret_cast<ULONG_PTR>(bytes->data() + 70000),
                               static_cast<ULONG_PTR>(0xC000009C)};
  RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 3, details);
  EXPECT_EQ(*bytes, std::string(100000, '\0'));
  // The file itself is as it was, and can be replaced.
  EXPECT_EQ(readFile(module), std::string(100000, 'm'));
  const std::string temp = dir.write("tempfile.tmp", "new");
  systemFileSystem().replace(temp, module);
  EXPECT_EQ(readFile(module), "new");
}

}  // namespace
}  // namespace qs
