# Read by ctest after the discovered tests: the few whose thousands of
# updates a sanitizer build on a busy machine runs for minutes.
set_tests_properties(FontBook.GlyphTablesHoldWhatIsBakedOverThousandsOfUpdates PROPERTIES TIMEOUT 1200)
