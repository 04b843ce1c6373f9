# Reads a ctest LastTest.log and prints, for each test that did not pass, its
# name, how it ended and the end of its output: what a person needs to see
# first when a run fails, without opening the log. At most `most` tests (5
# unless -v most=N), `lines` lines of each (30 unless -v lines=N).
BEGIN {
  if (most == "") most = 5
  if (lines == "") lines = 30
  shown = 0; others = 0
}
# "3/97 Testing: NAME" starts a test's record.
/^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); n = 0; inside = 0; next }
/^Output:$/ { getline; inside = 1; next }
/^<end of output>$/ { inside = 0; next }
# GoogleTest's framing lines say nothing of the failure: left out.
inside && /^(\[(==========|----------| RUN      |  PASSED  )\]|Running main\(\) from |Note: Google Test filter = )/ { next }
inside { kept[n % lines] = $0; n++; next }
/^Test Passed\.$/ { name = ""; next }
# Any other verdict after the output ("Test Failed.", a timeout, a crash).
name != "" && /^Test / && !/^Test time/ {
  if (shown >= most) { others++; name = ""; next }
  shown++
  printf "-- %s: %s", name, $0
  if (n > lines) printf " (the last %d of its %d lines of output)", lines, n
  printf "\n"
  for (i = (n > lines ? n - lines : 0); i < n; i++) print "   " kept[i % lines]
  name = ""
}
END { if (others > 0) printf "-- and %d more that failed\n", others }
