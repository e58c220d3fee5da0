#pragma once
// The bytes of one whole file held in memory, shared by the tables that view them:
// a read copy or a read-only mapping. They stay valid and unchanged in size while
// any holder lives.

#include <memory>
#include <string_view>

namespace qs {

using SharedBytes = std::shared_ptr<const std::string_view>;

}  // namespace qs
