/*
 * Carries out one parsed registry command and turns its outcome into an exit status. runCommand
 * opens the database, binds it with the arguments and the two streams into a Context, and passes
 * that to the function for the action. Results go to the output stream as they are found, while
 * failures go through Context::fail, so message and exit status are chosen together. A key has to
 * be opened or created before its values can be reached, and each function stops at its first
 * failure.
 */
#include "commands.h"

#include "export_format.h"
#include "platform/message_text.h"
#include "platform/system.h"
#include "value_text.h"

namespace ostrelreg {
namespace {

using platform::Hive;
using platform::quoteForMessage;
using platform::Registry;
using platform::RegKey;
using platform::RegStatus;

// Shared shape of every command: an open registry and where messages go.
struct Context {
    // References only: a Context must not outlive the registry, arguments and streams it was built
    // from.
    Registry& registry;
    const Arguments& args;
    std::ostream& out;
    std::ostream& err;

    // Hands `code` back so that a caller can report and return in one statement.
    int fail(int code, const std::string& message) const
    {
        err << "ostrel-reg: " << message << '\n';
        return code;
    }

    // Meant for failures only: NotFound gives status 1 and names `what`, and any other value, Ok
    // included, is reported as a database failure with status 2.
    int failStatus(RegStatus status, const std::string& what) const
    {
        if (status == RegStatus::NotFound)
            return fail(exitNotFoundOrMalformed, what + " not found");
        return fail(exitDatabaseFailure, "registry database failure");
    }

    std::string keyLabel() const { return "key " + quoteForMessage(args.keyName); }
    // Requires a value name in the arguments, since the optional is dereferenced without a test.
    std::string valueLabel() const
    {
        return "value " + quoteForMessage(*args.valueName) + " of " + quoteForMessage(args.keyName);
    }

    // Opens the named key; on failure reports it and leaves `code` set.
    std::optional<RegKey> openNamedKey(int& code) const
    {
        RegStatus status;
        auto key = registry.openKey(args.hive, args.keyPath, status);
        if (!key)
            code = failStatus(status, keyLabel());
        return key;
    }
};

// HKLM with path "A\B" gives "HKLM\A\B"; an empty path gives the hive name alone, with no trailing
// backslash.
std::string displayName(Hive hive, const std::string& path)
{
    return Registry::hiveName(hive) + (path.empty() ? "" : "\\" + path);
}

int query(const Context& c)
{
    int code = exitOk;
    auto key = c.openNamedKey(code);
    if (!key)
        return code;
    // An empty value name still counts as given and asks for the unnamed value; only an absent one
    // lists the whole key.
    if (c.args.valueName) {
        const auto value = key->value(*c.args.valueName);
        if (!value)
            return c.fail(exitNotFoundOrMalformed, c.valueLabel() + " not found");
        c.out << queryLine(*value) << '\n';
        return exitOk;
    }
    c.out << displayName(key->hive(), key->path()) << '\n';
    for (const auto& value : key->values())
        c.out << queryLine(value) << '\n';
    // The blank line sets subkeys apart from values, so it is left out when there are no subkeys.
    const auto subkeys = key->subkeys();
    if (!subkeys.empty())
        c.out << '\n';
    // At a hive root the path is empty, and joining it with the name would put a second backslash
    // after the hive.
    for (const auto& name : subkeys)
        c.out << displayName(key->hive(), key->path().empty() ? name : key->path() + '\\' + name) << '\n';
    return exitOk;
}

int set(const Context& c)
{
    // Malformed data is refused before anything is created.
    const auto data = encodeData(c.args.type, c.args.data);
    if (!data)
        return c.fail(exitNotFoundOrMalformed,
                      "malformed " + typeName(c.args.type) + " data " + quoteForMessage(c.args.data));
    // Relies on the arguments holding a value name, which is dereferenced below.
    auto key = c.registry.createKey(c.args.hive, c.args.keyPath);
    if (!key)
        return c.fail(exitDatabaseFailure, "cannot create " + c.keyLabel());
    const auto status = key->set(*c.args.valueName, c.args.type, *data);
    return status == RegStatus::Ok ? exitOk : c.failStatus(status, c.valueLabel());
}

int remove(const Context& c)
{
    // Without a value name the key itself is deleted. An empty name is still a name, so it takes
    // the other path and removes just the unnamed value.
    if (!c.args.valueName) {
        const auto status = c.registry.deleteKey(c.args.hive, c.args.keyPath);
        return status == RegStatus::Ok ? exitOk : c.failStatus(status, c.keyLabel());
    }
    int code = exitOk;
    auto key = c.openNamedKey(code);
    if (!key)
        return code;
    const auto status = key->removeValue(*c.args.valueName);
    return status == RegStatus::Ok ? exitOk : c.failStatus(status, c.valueLabel());
}

int exportKeys(const Context& c)
{
    // The starting keys are all opened before any output, so a key or hive that cannot be opened
    // leaves `out` empty.
    std::vector<RegKey> roots;
    if (c.args.hasKey) {
        int code = exitOk;
        auto key = c.openNamedKey(code);
        if (!key)
            return code;
        roots.push_back(std::move(*key));
    } else {
        for (const Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
            auto root = c.registry.openKey(hive, "");
            if (!root)
                return c.fail(exitDatabaseFailure, "registry database failure");
            roots.push_back(std::move(*root));
        }
    }
    // Stops at the first tree that is incomplete. What was written up to then stays in `out`, so
    // status 2 is what marks the listing as partial.
    for (const auto& root : roots)
        if (!exportTree(c.out, c.registry, root))
            return c.fail(exitDatabaseFailure, "registry database failure; the export is incomplete");
    return exitOk;
}

} // namespace

int runCommand(const Arguments& args, std::ostream& out, std::ostream& err)
{
    Registry registry = args.database ? Registry(*args.database) : Registry();
    // Built before the open check because the failure message below is already sent through it.
    Context context{registry, args, out, err};
    if (!registry.isOpen()) {
        // Without --db this path is put together for the message only; the registry above chose
        // its file itself.
        const auto file = args.database ? *args.database : platform::systemRoot() / "registry.db";
        return context.fail(exitDatabaseFailure, "cannot open the registry database " +
                                                     quoteForMessage(file.string()) + ": " +
                                                     std::string(platform::describe(registry.openStatus())));
    }
    switch (args.action) {
    case Action::Query:
        return query(context);
    case Action::Set:
        return set(context);
    case Action::Delete:
        return remove(context);
    case Action::Export:
        return exportKeys(context);
    // main answers these two before calling here; the cases keep the switch complete and do
    // nothing.
    case Action::Help:
    case Action::Version:
        break;
    }
    return exitOk;
}

} // namespace ostrelreg
