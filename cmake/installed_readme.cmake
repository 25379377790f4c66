# Writes the README as the package installs it, in PREFIX/share/doc/vestran/:
# its links into the source tree pointed at the installed files instead.
# The sample tree's work folder (demo/work/, which ./run-demo writes) is
# examples/ there, the picture of doc/ lies beside the README, the licence
# is the copyright file; contrib/ keeps its name.
#   cmake -DINPUT=README.md -DOUTPUT=... -P installed_readme.cmake
file(READ ${INPUT} text)
string(REPLACE "](demo/work/" "](examples/" text "${text}")
string(REPLACE "](doc/" "](" text "${text}")
# The licence is the copyright file's there.
string(REPLACE "](LICENSE)" "](copyright)" text "${text}")
file(WRITE ${OUTPUT} "${text}")
