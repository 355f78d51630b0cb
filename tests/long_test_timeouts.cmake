# Read by ctest after the discovered tests: the few whose thousands of
# updates, or bodies of 64 MiB, a sanitizer build on a busy machine runs for
# many minutes.
set_tests_properties(FontBook.GlyphTablesHoldWhatIsBakedOverThousandsOfUpdates PROPERTIES TIMEOUT 1200)
set_tests_properties(HttpSend.BodiesHaveAnUpperBound PROPERTIES TIMEOUT 1800)
