# The player's media types (rack/media_types.txt) as the launcher's MimeType value and as the
# table MPRIS answers with, so the two never differ. Editing the list reconfigures.
set(OSTREL_MEDIA_TYPES_FILE ${PROJECT_SOURCE_DIR}/rack/media_types.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OSTREL_MEDIA_TYPES_FILE})
file(STRINGS ${OSTREL_MEDIA_TYPES_FILE} ostrel_media_types REGEX "^[^#]")

# "audio/wav;audio/x-wav;...;", as a desktop entry lists them.
set(OSTREL_MEDIA_TYPES_DESKTOP "")
# "    \"audio/wav\",\n...", the elements of a C++ array.
set(OSTREL_MEDIA_TYPES_CXX "")
foreach(type ${ostrel_media_types})
  string(STRIP "${type}" type)
  string(APPEND OSTREL_MEDIA_TYPES_DESKTOP "${type};")
  string(APPEND OSTREL_MEDIA_TYPES_CXX "    \"${type}\",\n")
endforeach()
