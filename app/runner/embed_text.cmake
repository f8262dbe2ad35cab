# Writes the text file IN into OUT as one C++ raw string literal (for #include inside an expression).
# Run as: cmake -DIN=... -DOUT=... -P embed_text.cmake
file(READ ${IN} text)
file(WRITE ${OUT}.tmp "R\"embedded(${text})embedded\"\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
