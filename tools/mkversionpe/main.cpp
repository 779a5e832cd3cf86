// mkversionpe: writes a minimal PE32 image whose only content is a version resource, for the
// simulated driver's file and for trying out readers of file versions.

#include <iostream>
#include <string>
#include <string_view>

#include "platform/pe_writer.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mkversionpe OUT [--version A.B.C.D] [--description TEXT] [--name FILENAME]\n"
    "\n"
    "Writes OUT, a minimal PE32 image whose only content is a version resource: the fixed\n"
    "file and product version A.B.C.D (each part 0..65535; default 5.10.0.3600) and a\n"
    "StringFileInfo (US English, Unicode) with CompanyName, FileDescription, FileVersion,\n"
    "InternalName, OriginalFilename, ProductName and ProductVersion.\n"
    "OUT is replaced atomically and left alone when it already holds the same image.\n"
    "\n"
    "  --version A.B.C.D   the file version\n"
    "  --description TEXT  FileDescription (default \"Ostrel AC'97 audio driver (simulated)\")\n"
    "  --name FILENAME     InternalName and OriginalFilename (default nubrex.sys)\n"
    "  --help\n"
    "\n"
    "Exit status: 0 written or unchanged, 1 the file could not be written, 2 bad arguments.\n";

int usageError(std::string_view message)
{
    std::cerr << "mkversionpe: " << message << '\n' << kUsage;
    return 2;
}

// Changes entries that are already there. A key the image does not have is passed over without a
// word and not added, so the keys used in main must match the names in the image.
void setString(platform::VersionImage& image, std::string_view key, const std::string& value)
{
    for (auto& [name, text] : image.strings)
        if (name == key)
            text = value;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::string versionText = "5.10.0.3600";
    // Empty means "not given" for this and for name, so passing an empty text keeps the default
    // from the image.
    std::string description;
    std::string name;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version" || arg == "--description" || arg == "--name") {
            if (i + 1 >= argc)
                return usageError(std::string(arg) + " needs a value");
            // A reference to the string the option fills, so the assignment below writes straight
            // into it. The last case can only be --name, as the condition above lets in just three
            // options.
            std::string& target = arg == "--version"       ? versionText
                                  : arg == "--description" ? description
                                                           : name;
            // The next word is taken as it stands, even when it begins with a dash.
            target = argv[++i];
        } else if (arg.starts_with("-") || !out.empty()) {
            // Also reached by a second plain argument, since OUT may be given only once.
            return usageError("unexpected argument " + std::string(arg));
        } else {
            out = arg;
        }
    }
    if (out.empty())
        return usageError("OUT is required");
    // Parsed after the loop, so the default text takes the same path as a given one, and of
    // several --version options only the last is checked.
    auto version = platform::parseVersionText(versionText);
    if (!version)
        return usageError("bad version \"" + versionText + "\" (expected A.B.C.D, each 0..65535)");

    // Starts from a full set of strings; the options below then replace single ones.
    platform::VersionImage image = platform::driverVersionImage(*version);
    if (!description.empty())
        setString(image, "FileDescription", description);
    if (!name.empty()) {
        setString(image, "InternalName", name);
        setString(image, "OriginalFilename", name);
    }
    // Only Failed is an error. A file left alone because it already holds the same image ends with
    // status 0 too.
    if (platform::installFile(out, platform::buildVersionImage(image)) == platform::InstallResult::Failed) {
        std::cerr << "mkversionpe: cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
