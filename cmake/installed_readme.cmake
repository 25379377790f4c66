# Writes the README as the package installs it, in PREFIX/share/doc/vestran/:
# its links into the source tree pointed at the installed files instead.
# The sample tree's work folder (demo/work/, which ./run-demo writes) is
# examples/ there, and the picture of doc/ lies beside the README; contrib/
# keeps its name.
#   cmake -DINPUT=README.md -DOUTPUT=... -P installed_readme.cmake
file(READ ${INPUT} text)
string(REPLACE "](demo/work/" "](examples/" text "${text}")
string(REPLACE "](doc/" "](" text "${text}")
file(WRITE ${OUTPUT} "${text}")
