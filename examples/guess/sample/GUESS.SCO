12-18-1994 6 Sam Sysop
12-19-1994 9 Joe Caller
12-19-1994 5 *@Lamer{ Larry
