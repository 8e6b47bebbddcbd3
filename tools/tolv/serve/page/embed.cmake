# Writes the page as a C++ raw string literal.
file(READ ${INPUT} content)
file(WRITE ${OUTPUT} "R\"tolvpage(${content})tolvpage\"\n")
