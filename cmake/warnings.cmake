# Designated initialisers that leave members at their defaults are intended, not a slip.
add_compile_options(-Wall -Wextra -Wundef -Wno-missing-field-initializers)
