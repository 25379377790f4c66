// Stands for a header of the top layer.
