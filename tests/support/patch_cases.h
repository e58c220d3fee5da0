#pragma once
// The patch check's edge cases as one table: modules built in code, each with the answer
// that one shared reference file gives for it. The check, Scan and `qspatch scan` are all
// held to this table.

#include <string>
#include <vector>

namespace qs::test {

struct PatchCase {
  std::string name;    // also the module's file name (plugins .esp, saves .ess)
  std::string module;  // the module's bytes
  bool needsPatch;
};

// The reference file that the cases are written against: a 40-byte leading block, then
//   m\Text_Octavo_01.nif\0   every ID
//   m\Text_Folio_01.nif\0    ID "bk_named\0" only
//   (empty model)            every ID: matches books without MODL
//   m\Caf\xE9.nif\0          every ID (an accented letter)
//   m\Text_Plain.nif         every ID, no terminating zero
//   m\Text_Quarto_01.nif\0   ID "id\0tail" only (bytes after a zero)
std::string patchCaseReference();

std::vector<PatchCase> patchCases();

}  // namespace qs::test
