// Owner of the libraries' shared precompiled header (see znv_std_pch); holds no code.
