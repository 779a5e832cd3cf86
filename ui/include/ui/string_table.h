#pragma once
// String tables: a module's texts as {id, text} rows, looked up by id.

#include <QString>
#include <span>

#include "ui/dialog_template.h"

namespace ui {

// The text for `id` (UTF-8 in the table); an empty string when the table has none.
QString loadString(std::span<const StringEntry> table, int id);

} // namespace ui
