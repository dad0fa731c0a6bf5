// Owner of the fuzz targets' shared precompiled header (see znv_fuzz_pch); holds no code.
