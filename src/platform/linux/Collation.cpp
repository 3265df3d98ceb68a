#include "platform/linux/Collation.h"

#include <clocale>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace vantroo {

namespace {

std::string PosixCollateLocale()
{
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "en_US";
}

}  // namespace

ShortcutTable::Compare LocaleCompare(const std::string& locale)
{
    // "de_DE.UTF-8@euro" -> "de_DE"; C and POSIX get the root order.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        name = "en_US";
    // Made at the first comparison: ICU's collation data costs a megabyte or
    // two of memory, which a table of one shortcut never needs.
    auto collator = std::make_shared<std::unique_ptr<icu::Collator>>();
    return [collator, name](const std::string& a, const std::string& b) {
        if (!*collator) {
            UErrorCode status = U_ZERO_ERROR;
            collator->reset(icu::Collator::createInstance(icu::Locale(name.c_str()), status));
            if (U_FAILURE(status) || !*collator) {
                status = U_ZERO_ERROR;
                collator->reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
            }
            if (!*collator)
                return a.compare(b);
            // Secondary strength: accents count, case does not.
            (*collator)->setStrength(icu::Collator::SECONDARY);
        }
        UErrorCode error = U_ZERO_ERROR;
        const UCollationResult result =
            (*collator)->compareUTF8(icu::StringPiece(a), icu::StringPiece(b), error);
        if (U_FAILURE(error))
            return a.compare(b);
        return int(result);
    };
}

ShortcutTable::Compare UserLocaleCompare()
{
    return LocaleCompare(PosixCollateLocale());
}

}  // namespace vantroo
