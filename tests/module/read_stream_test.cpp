// Opening a file as ModuleStream: mapped or read, the same bytes; refusals as OpenError.
#include "module/read_stream.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "support/unmapped_file_system.h"

namespace qs {
namespace {

TEST(ReadStream, MappedAndReadStreamsHoldTheSameBytes) {
  test::TempDir folder;
  std::string bytes(3 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  // Each side of where a small module is read rather than mapped, and of where a mapping
  // is advised.
  for (const size_t size :
       {size_t{3} << 20, size_t{70000}, size_t{65536}, size_t{65535}, size_t{1}, size_t{0}}) {
    const std::string content = bytes.substr(0, size);
    const std::string path = folder.write("module.esp", content);
    test::UnmappedFileSystem unmapped;
    ReadStream mapped = ReadStream::openFile(systemFileSystem(), path);
    ReadStream read = ReadStream::openFile(unmapped, path);
    EXPECT_TRUE(mapped.isOpen());
    EXPECT_TRUE(read.isOpen());
    EXPECT_EQ(mapped.bytes(), content);
    EXPECT_EQ(read.bytes(), content);
  }
}

TEST(ReadStream, TheBytesOutliveTheStreamAndTheFile) {
  test::TempDir folder;
  const std::string path = folder.write("module.esp", "TES3 bytes");
  ReadStream stream = ReadStream::openFile(systemFileSystem(), path);
  // A share in the bytes themselves, which keeps them alive after the stream lets go of its own.
  const SharedBytes kept = stream.buffer();
  stream.close();
  stream.close();  // a second close does nothing
  systemFileSystem().remove(path);
  EXPECT_FALSE(stream.isOpen());
  EXPECT_EQ(stream.size(), 0);
  EXPECT_EQ(*kept, "TES3 bytes");
}

TEST(ReadStream, RefusesWhatItCannotOpenOrAddress) {
  test::TempDir folder;
  EXPECT_THROW(ReadStream::openFile(systemFileSystem(), folder.file("missing.esp")), OpenError);
  EXPECT_THROW(ReadStream::openFile(systemFileSystem(), folder.path().string()), OpenError);
  const std::string path = folder.write("big.esp", "x");
  // 2^31 is one more than a signed 32-bit offset can hold. Only the claimed size is that large;
  // the file has one byte. The 64-bit type keeps the shift from overflowing an int.
  test::UnmappedFileSystem claimsTwoGiB(uint64_t{1} << 31);
  EXPECT_THROW(ReadStream::openFile(claimsTwoGiB, path), OpenError);
  // A file that ends before the bytes it claims (it shrank after it was opened).
  test::UnmappedFileSystem claimsMore(11);
  EXPECT_THROW(ReadStream::openFile(claimsMore, path), OpenError);
}

TEST(ReadStream, ReadsExactlyOrThrows) {
  ReadStream stream = ReadStream::fromBytes("abcdef");
  stream.seek(4);
  // Reading the last two of six bytes is allowed and leaves the position at the end, 6; one byte
  // more throws.
  EXPECT_EQ(stream.read(2), "ef");
  EXPECT_EQ(stream.position(), 6);
  EXPECT_THROW(stream.read(1), ReadError);
  stream.seek(100);  // no error by itself
  EXPECT_THROW(stream.read(1), ReadError);
  // view takes its own offset and ignores the position, which still stands at 100. An empty view
  // is valid, while bytes 5 and 6 are not both there.
  EXPECT_EQ(stream.view(0, 0), "");
  EXPECT_THROW(stream.view(5, 2), ReadError);
  EXPECT_THROW(stream.view(-1, 1), ReadError);
}

}  // namespace
}  // namespace qs
