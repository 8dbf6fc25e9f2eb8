object L0: TLabel
object L1: TLabel
object L2: TLabel
object L3: TLabel
object L4: TLabel
object L5: TLabel
object L6: TLabel
object L7: TLabel
object L8: TLabel
object L9: TLabel
object L10: TLabel
object L11: TLabel
object L12: TLabel
object L13: TLabel
object L14: TLabel
object L15: TLabel
object L16: TLabel
object L17: TLabel
object L18: TLabel
object L19: TLabel
object L20: TLabel
object L21: TLabel
object L22: TLabel
object L23: TLabel
object L24: TLabel
object L25: TLabel
object L26: TLabel
object L27: TLabel
object L28: TLabel
object L29: TLabel
object L30: TLabel
object L31: TLabel
object L32: TLabel
object L33: TLabel
object L34: TLabel
object L35: TLabel
object L36: TLabel
object L37: TLabel
object L38: TLabel
object L39: TLabel
object L40: TLabel
object L41: TLabel
object L42: TLabel
object L43: TLabel
object L44: TLabel
object L45: TLabel
object L46: TLabel
object L47: TLabel
object L48: TLabel
object L49: TLabel
object L50: TLabel
object L51: TLabel
object L52: TLabel
object L53: TLabel
object L54: TLabel
object L55: TLabel
object L56: TLabel
object L57: TLabel
object L58: TLabel
object L59: TLabel
object L60: TLabel
object L61: TLabel
object L62: TLabel
object L63: TLabel
object L64: TLabel
object L65: TLabel
object L66: TLabel
object L67: TLabel
object L68: TLabel
object L69: TLabel
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
end
