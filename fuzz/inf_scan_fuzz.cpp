// INF text as the removal tool scans it: the verdict must be the plain rule's, and must not depend
// on how the text is sliced into reads.
#include <cstdint>
#include <string_view>

#include "plain_inf_rule.h"
#include "scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    korrin::InfTextScanner whole;
    whole.feed(text);
    whole.finish();

    korrin::InfTextScanner sliced;
    const std::size_t step = 1 + size % 97;
    for (std::size_t at = 0; at < size; at += step)
        sliced.feed(text.substr(at, step));
    sliced.finish();

    if (whole.isDriverInf() != sliced.isDriverInf() ||
        whole.isDriverInf() != testsupport::plainInfVerdict(text))
        __builtin_trap();
    return 0;
}
