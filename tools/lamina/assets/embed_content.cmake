# Writes OUTPUT, a C++ file holding every file of FILES (relative to CONTENT_DIR) as a string.
set(body "// Generated from content/assets; edit the files there.\n#include \"assets/content.h\"\n\nnamespace lamina::assets {\n\nconst ContentFile contentFiles[] = {\n")
foreach(f ${FILES})
  file(READ ${CONTENT_DIR}/${f} text)
  string(APPEND body "    {\"${f}\", R\"lamina_content(${text})lamina_content\"},\n")
endforeach()
string(APPEND body "};\nconst int contentFileCount = sizeof(contentFiles) / sizeof(contentFiles[0]);\n\n}  // namespace lamina::assets\n")
file(WRITE ${OUTPUT}.tmp "${body}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
