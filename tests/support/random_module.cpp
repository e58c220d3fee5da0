/*
 * Grows random module bytes by nesting: module joins records, record joins subrecords, and tag,
 * data and lengthFor supply the parts. The choices come from below and percent, some with limits
 * or odds from shape_. The result may be malformed: lengths can lie, tags can be noise, and the
 * end can be cut or followed by stray bytes.
 */
#include "support/random_module.h"

#include <array>
#include <string_view>

#include "support/module_writer.h"

namespace qs::test {

namespace {

// The tags that the walks look for, in their own and in other cases, and a few others.
constexpr std::array<std::string_view, 21> kSubrecordTags = {
    "NAME", "MODL", "FNAM", "BKDT", "SCRI", "ITEX", "TEXT", "ENAM", "SCHD",  "name", "Modl",
    "fnaM", "bkdt", "scri", "ScHd", "DATA", "HEDR", "INTV", "NPCO", "NAM\0", "TEXt"};
// BOOK fills four of the eleven places so that it is picked more often.
constexpr std::array<std::string_view, 11> kRecordTags = {
    "BOOK", "BOOK", "BOOK", "BOOK", "SCPT", "TES3", "NPC_", "MISC", "book", "Book", "scpt"};

}  // namespace

std::string RandomModule::tag(bool forRecord) {
  if (percent(6)) {
    std::string bytes(4, '\0');
    for (char& c : bytes) c = static_cast<char>(below(256));
    return bytes;
  }
  const std::string_view chosen = forRecord ? kRecordTags[below(kRecordTags.size())]
                                            : kSubrecordTags[below(kSubrecordTags.size())];
  // Four bytes are taken from data() because the view of "NAM\0" stops at the zero and is 3 long;
  // the literal still holds the fourth byte.
  return std::string(chosen.data(), 4);
}

std::string RandomModule::data() {
  uint32_t length = 0;
  switch (below(5)) {
    case 0:
      length = 0;
      break;
    case 1:
      length = 7 + below(4);
      break;  // around the ninth byte of BKDT
    case 2:
      length = 20;
      break;
    default:
      length = below(static_cast<uint32_t>(shape_.maxData));
      break;
  }
  if (percent(3)) length = 200 + below(2000);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(percent(70) ? 'a' + below(26) : below(256));
  return bytes;
}

uint32_t RandomModule::lengthFor(uint32_t trueLength, uint32_t spread) {
  uint32_t value = trueLength;
  if (percent(shape_.lyingPercent)) {
    switch (below(3)) {
      case 0:
        value = trueLength + below(spread);
        break;
      case 1:
        // Shorter than the truth. A true length of 0 leaves nothing shorter, so a small false one
        // is drawn instead.
        value = trueLength > 0 ? below(trueLength) : below(spread);
        break;
      default:
        // Eight is the size of a subrecord's tag and length, so the claim can swallow the head of
        // the next one.
        value = percent(20) ? below(1 << 24) : trueLength + 8;
        break;
    }
  }
  // Clears the top byte so that the next line alone sets it: 20 with a fourth byte of 1 becomes
  // 0x01000014.
  value &= 0xFFFFFF;
  if (percent(shape_.fourthBytePercent)) value |= (1 + below(255)) << 24;
  return value;
}

std::string RandomModule::subrecord() {
  const std::string bytes = data();
  // The test:: is needed, as the member of the same name hides the free function.
  return test::subrecord(tag(false), bytes, lengthFor(static_cast<uint32_t>(bytes.size()), 24));
}

// Most of the eight book tags in their usual order, so that walks get far into a book
// row before something fails.
std::string RandomModule::bookLikeBody() {
  static constexpr std::array<std::string_view, 8> kBookTags = {"NAME", "MODL", "FNAM", "BKDT",
                                                                "SCRI", "ITEX", "TEXT", "ENAM"};
  std::string body;
  for (const std::string_view bookTag : kBookTags) {
    if (percent(15)) body += subrecord();
    // At 85 in 100 for each tag, about 27 in 100 bodies get all eight from this step.
    if (percent(85)) {
      const std::string bytes = data();
      body += test::subrecord(bookTag, bytes, lengthFor(static_cast<uint32_t>(bytes.size()), 24));
    }
  }
  return body;
}

std::string RandomModule::record() {
  std::string recordTag = tag(true);
  std::string body;
  if (recordTag == "BOOK" && percent(50)) {
    body = bookLikeBody();
  } else {
    const uint32_t count = below(static_cast<uint32_t>(shape_.maxSubrecords) + 1);
    for (uint32_t i = 0; i < count; ++i) body += subrecord();
  }
  if (percent(25)) body += test::subrecord(tag(false), "");  // empty at the end
  if (percent(8)) body += std::string(1 + below(10), 'x');   // stray bytes inside the record
  // The size is taken after the additions above, so the true length covers the stray bytes too.
  return test::record(recordTag, body, lengthFor(static_cast<uint32_t>(body.size()), 40));
}

std::string RandomModule::module() {
  std::string bytes;
  const uint32_t count = below(static_cast<uint32_t>(shape_.maxRecords) + 1);
  for (uint32_t i = 0; i < count; ++i) bytes += record();
  // The new size is below the old one, so a cut removes at least one byte and may leave none.
  if (percent(shape_.cutPercent) && !bytes.empty()) bytes.resize(below(bytes.size()));
  if (percent(5)) bytes += std::string(1 + below(7), 'y');  // fewer than 8 bytes left over
  return bytes;
}

}  // namespace qs::test
