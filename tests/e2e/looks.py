"""What the screenshots of the main window tell: the look of the three buttons of the first toolbar, the
error line, and where pictures are painted. Images are of the main window's client area, whose top
33 rows are the cool bar and whose bottom 41 rows are the error line while it is shown."""

COOL_BAR_HEIGHT = 33
MAIN_BAND_WIDTH = 285
ERROR_LINE_HEIGHT = 41
# Narrower gaps than this between drawn columns lie inside a button (between its picture and caption).
_BUTTON_GAP = 5
# Lighter than this counts as background; the text of an enabled button is drawn much darker than
# that of a disabled one.
_BACKGROUND = 230
_DARK_TEXT = 80
_PICTURE_WIDTH = 20  # the 16-pixel picture and its spacing, at a button's left
_PAGE_MARGIN = 3  # between the tab page's edge and the picture area


def _luminance(pixel):
    return sum(pixel) // 3


def toolbar_buttons(image):
    """The column ranges [start, end) of the buttons drawn in the first toolbar, from left to right."""
    rows = range(3, COOL_BAR_HEIGHT - 3)
    drawn = [min(_luminance(image.pixel(x, y)) for y in rows) < _BACKGROUND for x in range(MAIN_BAND_WIDTH)]
    buttons = []
    for x, on in enumerate(drawn):
        if not on:
            continue
        if buttons and x - buttons[-1][1] < _BUTTON_GAP:
            buttons[-1][1] = x + 1
        else:
            buttons.append([x, x + 1])
    return [tuple(button) for button in buttons]


def toolbar_state(image):
    """{"Refresh": enabled, "Autorefresh": checked, "Quillon": enabled} as the first toolbar draws
    them: an enabled button's caption is dark, a checked button is drawn pressed (its background
    filled darker than the bar's)."""
    buttons = toolbar_buttons(image)
    if len(buttons) != 3:
        raise AssertionError(f"expected three buttons in the first toolbar, found columns {buttons}")
    bar = image.pixel(MAIN_BAND_WIDTH - 2, 2)

    def caption_dark(button):
        start, end = button
        return min(_luminance(image.pixel(x, y)) for x in range(start + _PICTURE_WIDTH, end)
                   for y in range(3, COOL_BAR_HEIGHT - 3)) < _DARK_TEXT

    def pressed(button):
        start, end = button
        middle = (start + end) // 2
        # Just inside the pressed button's border, above its caption.
        return _luminance(image.pixel(middle, 8)) < _luminance(bar) - 10

    return {"Refresh": caption_dark(buttons[0]), "Autorefresh": pressed(buttons[1]),
            "Quillon": caption_dark(buttons[2])}


def error_line_shown_empty(image):
    """True when the bottom 41 rows hold the error line's raised panel with nothing written on it: one
    colour inside its bevel, the window's own background colour."""
    top = image.height - ERROR_LINE_HEIGHT
    inside = image.crop(4, top + 4, image.width - 8, ERROR_LINE_HEIGHT - 8)
    background = image.pixel(MAIN_BAND_WIDTH - 2, 2)
    bevel = image.crop(4, top, image.width - 8, 1).colours()
    return inside.colours() == {background} and bevel != {background}


def paint_box(image):
    """About the picture area (x, y, width, height): the tab page, found by its colour from a point in
    its top right corner, less the page's margin of 3. The frame's innermost line has the page's colour
    as well, so the area found is one pixel larger on every side than the picture area: right for its
    centre, not for its size. The picture must leave that corner free."""
    x0, y0 = image.width - 20, COOL_BAR_HEIGHT + 40
    page = image.pixel(x0, y0)

    def edge(dx, dy):
        x, y = x0, y0
        while 0 < x < image.width - 1 and 0 < y < image.height - 1 and image.pixel(x + dx, y + dy) == page:
            x, y = x + dx, y + dy
        return x if dx else y

    left, right, top, bottom = edge(-1, 0), edge(1, 0), edge(0, -1), edge(0, 1)
    return left + _PAGE_MARGIN, top + _PAGE_MARGIN, right - left + 1 - 2 * _PAGE_MARGIN, \
        bottom - top + 1 - 2 * _PAGE_MARGIN


def centre(area):
    x, y, width, height = area
    return x + width / 2, y + height / 2


def picture_centred(image, left_colour, width, height):
    """True when a picture of width x height whose left half is left_colour is drawn at its own size in
    the middle of the picture area."""
    left = image.bounds_of(left_colour)
    if not left or left[2:] != (width // 2, height):
        return False
    middle = (left[0] + width / 2, left[1] + height / 2)
    return all(abs(got - want) <= 1 for got, want in zip(middle, centre(paint_box(image))))


def text_point(image):
    """A point on the first dark text of a message box (right of its icon, above its button)."""
    for y in range(image.height - 35):
        for x in range(50, image.width):
            if _luminance(image.pixel(x, y)) < 60:
                return x, y
    raise AssertionError("the message box shows no text")


def fit(area, width, height):
    """Where a picture of width x height is drawn in the picture area (x, y, width, height): at its own
    size when it is smaller both ways, else scaled down to just fit with its proportions kept (the
    scaled side rounded to nearest, a half up); centred, an odd pixel left over falling right or
    below."""
    x, y, area_width, area_height = area
    if width < area_width and height < area_height:
        drawn_width, drawn_height = width, height
    elif width * area_height > area_width * height:
        drawn_width, drawn_height = area_width, (2 * area_width * height + width) // (2 * width)
    else:
        drawn_width, drawn_height = (2 * area_height * width + height) // (2 * height), area_height
    return (x + (area_width - drawn_width) // 2, y + (area_height - drawn_height) // 2, drawn_width,
            drawn_height)
