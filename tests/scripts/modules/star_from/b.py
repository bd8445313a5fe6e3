y = "y from b"
z = "z from b"
