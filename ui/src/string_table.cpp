/*
 * Looks up a string by id with a linear scan; the first match wins and an absent id gives a null
 * QString.
 */
#include "ui/string_table.h"

#include <algorithm>

namespace ui {

QString loadString(std::span<const StringEntry> table, int id)
{
    auto it = std::find_if(table.begin(), table.end(), [id](const StringEntry& e) { return e.id == id; });
    if (it == table.end())
        return {};
    return QString::fromUtf8(it->text.data(), static_cast<qsizetype>(it->text.size()));
}

} // namespace ui
