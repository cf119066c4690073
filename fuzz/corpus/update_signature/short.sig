AAAA==
