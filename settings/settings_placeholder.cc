namespace vestran {}
