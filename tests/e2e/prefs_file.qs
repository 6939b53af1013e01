# A first run without quilvo.ini writes the six keys at its end, in order.
mkdir $TMP/c
drive c $TMP/c
cwd c:\
start
expect file $TMP/windows/quilvo.ini missing
close
expect exit 0
expect line $TMP/windows/quilvo.ini 1 [Prefs]
expect line $TMP/windows/quilvo.ini 2 DitherMode=0
expect line $TMP/windows/quilvo.ini 3 SortMode=0
expect line $TMP/windows/quilvo.ini 4 IdentifyFlag=0
expect line $TMP/windows/quilvo.ini 5 FancyUpFlag=0
expect line $TMP/windows/quilvo.ini 6 SlowDctFlag=0
expect line $TMP/windows/quilvo.ini 7 TwoPassFlag=0
