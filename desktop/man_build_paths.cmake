# Replaces a folder of the build machine that a program's --help names (the source tree's machine
# descriptions, which a program run from the build tree uses) with the folder the package installs,
# so that no manual page names the machine it was built on. help2man writes a hyphen as "\-", so
# both spellings are replaced.
#   cmake -DPAGE=<page.1> -DFROM=<build folder> -DTO=<installed folder> -P man_build_paths.cmake
file(READ "${PAGE}" text)
string(REPLACE "-" "\\-" to_roff "${TO}")
string(REPLACE "-" "\\-" from_roff "${FROM}")
string(REPLACE "${from_roff}" "${to_roff}" text "${text}")
string(REPLACE "${FROM}" "${to_roff}" text "${text}")
file(WRITE "${PAGE}" "${text}")
