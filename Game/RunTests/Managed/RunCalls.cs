using System.Collections.Generic;
using System.Globalization;
using ZolvaEngine;

namespace GameRunTests
{
    // What the run tests do to the world and read back from it, as text the tests compare.
    public static class RunCalls
    {
        static Main Controller
        {
            get { return RunWorld.Controller; }
        }

        static Transform Course
        {
            get { return Controller.m_Course.transform; }
        }

        static string Number(int value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        public static void StartRun(bool resetBackdrop)
        {
            Controller.StartRun(resetBackdrop);
        }

        public static void ResetToHome()
        {
            Controller.ResetToHome();
        }

        public static void GameOver()
        {
            Controller.GameOver();
        }

        public static void SetTutorial(bool shown)
        {
            RunWorld.Find("Script").GetComponent<GameUI>().m_TutorialPanel.SetActive(shown);
        }

        public static void SetPlayerY(float y)
        {
            Transform player = RunWorld.Player.transform;
            player.position = new Vector3(player.position.x, y, player.position.z);
        }

        public static void SetScore(int score)
        {
            Controller.m_Score = score;
        }

        // The controller's run state, the camera, the player and the course.
        public static string State()
        {
            Main controller = Controller;
            Transform camera = Camera.main.transform;
            return "playing=" + (controller.m_Playing ? "1" : "0") + " mark=" + RunWorld.Text(controller.m_NextMark) + " patterns=" +
                   Number(controller.m_PatternCount) + " score=" + Number(controller.m_Score) + " camera=" + RunWorld.Text(camera.position) +
                   " highest=" + RunWorld.Text(camera.GetComponent<CameraFollow>().m_HighestY) + " player=" +
                   RunWorld.Text(RunWorld.Player.transform.position) + " course=" + Number(Course.childCount);
        }

        public static float CameraY()
        {
            return Camera.main.transform.position.y;
        }

        public static float PlayerY()
        {
            return RunWorld.Player.transform.position.y;
        }

        // The camera's shakes: one per ended run.
        public static string CameraTweens()
        {
            return RunWorld.Tweens(Camera.main.gameObject);
        }

        // The player's collider enters the triggers of the course's first count obstacles, in one go.
        public static void TouchObstacles(int count)
        {
            Collider2D player = RunWorld.Player.GetComponent<Collider2D>();
            int touched = 0;
            for (int i = 0; i < Course.childCount && touched < count; ++i)
            {
                GameObject child = Course.GetChild(i).gameObject;
                if (child.GetComponent<Hinder>() == null)
                    continue;
                child.SendMessage("OnTriggerEnter2D", player, SendMessageOptions.RequireReceiver);
                ++touched;
            }
        }

        // Generates count patterns with the score given, answering their kinds.
        public static string Generate(int count, int score)
        {
            List<string> kinds = new List<string>();
            for (int i = 0; i < count; ++i)
            {
                Controller.m_Score = score;
                Controller.GeneratePattern();
                kinds.Add(Number((int)Controller.m_Pattern));
            }
            return string.Join(",", kinds.ToArray());
        }

        // The numbers of the course's score lines, as the lines and their digits give them.
        public static string LineNumbers()
        {
            List<string> numbers = new List<string>();
            for (int i = 0; i < Course.childCount; ++i)
            {
                ScoreLine line = Course.GetChild(i).GetComponent<ScoreLine>();
                if (line == null)
                    continue;
                NumberTool tool = line.gameObject.GetComponentInChildren<NumberTool>();
                numbers.Add(Number(line.m_Number) + "/" + Number(tool.m_SlotCount) + "@" + RunWorld.Text(tool.m_Alpha));
            }
            return string.Join(" ", numbers.ToArray());
        }

        // Builds one pattern of the kind from an empty course with the mark at 10, answering the
        // mark, then each object as "family@x,y,z/angle": L the line, A to C an obstacle, a to c a
        // shadow, with its template's index when it is not the line.
        public static string Build(int kind)
        {
            Main controller = Controller;
            while (Course.childCount > 0)
                Object.DestroyImmediate(Course.GetChild(0).gameObject);
            controller.m_NextMark = 10f;
            switch (kind)
            {
            case 12:
                controller.BuildPattern12();
                break;
            case 13:
                controller.BuildPattern13();
                break;
            case 14:
                controller.BuildPattern14();
                break;
            default:
                controller.BuildPattern15();
                break;
            }
            List<string> parts = new List<string> { RunWorld.Text(controller.m_NextMark) };
            for (int i = 0; i < Course.childCount; ++i)
            {
                Transform child = Course.GetChild(i);
                string name = child.name;
                string family = "L";
                if (name.StartsWith("Obstacle"))
                    family = name.Substring(8, 2);
                else if (name.StartsWith("Shadow"))
                    family = name.Substring(6, 1).ToLowerInvariant() + name.Substring(7, 1);
                parts.Add(family + "@" + RunWorld.Text(child.position) + "/" + RunWorld.Text(child.localRotation.eulerAngles.z));
            }
            return string.Join(" ", parts.ToArray());
        }

        // A score line at (0, 3, 6) touched by the named object's collider, twice: whether it
        // counted, the score it added, the coins after the first and the second touch, where the
        // last coin is, and the number's alpha.
        public static string PassLine(string who)
        {
            GameObject line = Object.Instantiate(Controller.m_ScoreLinePrefab);
            s_PassedLine = line;
            line.transform.position = new Vector3(0f, 3f, 6f);
            line.transform.parent = Course;
            int scoreBefore = Controller.m_Score;
            int coinsBefore = Coins().Count;
            Collider2D collider = RunWorld.Find(who).GetComponent<Collider2D>();
            line.SendMessage("OnTriggerEnter2D", collider, SendMessageOptions.RequireReceiver);
            int coinsAfterFirst = Coins().Count - coinsBefore;
            line.SendMessage("OnTriggerEnter2D", collider, SendMessageOptions.RequireReceiver);
            List<Coin> coins = Coins();
            string where = "";
            foreach (Coin coin in coins)
                where = RunWorld.Text(coin.transform.position);
            return "passed=" + (line.GetComponent<ScoreLine>().m_Passed ? "1" : "0") + " score=+" + Number(Controller.m_Score - scoreBefore) +
                   " coins=" + Number(coinsAfterFirst) + "/" + Number(coins.Count - coinsBefore) + " at=" + where +
                   " alpha=" + RunWorld.Text(line.GetComponentInChildren<NumberTool>().m_Alpha);
        }

        static GameObject s_PassedLine;

        // The renderer of stripe i of the line PassLine made last, whose colour the test reads.
        public static SpriteRenderer Stripe(int i)
        {
            return s_PassedLine.transform.Find(GameSettings.StripePrefix + Number(i)).GetComponent<SpriteRenderer>();
        }

        static List<Coin> Coins()
        {
            List<Coin> coins = new List<Coin>();
            foreach (Object found in Object.FindObjectsOfType(typeof(Coin)))
            {
                Coin coin = (Coin)found;
                if (coin.gameObject.name.EndsWith("(Clone)"))
                    coins.Add(coin);
            }
            return coins;
        }

        public static int CoinCount()
        {
            return Coins().Count;
        }

        public static void ThrowCoin(float x, float y)
        {
            GameObject coin = Object.Instantiate(Controller.m_ScoreLinePrefab.GetComponent<ScoreLine>().m_CoinPrefab);
            coin.transform.position = new Vector3(x, y, 0f);
        }

        // The save file's text; empty before the first save.
        public static string SaveText()
        {
            return System.IO.File.Exists(GameData.SavePath) ? System.IO.File.ReadAllText(GameData.SavePath) : "";
        }

        public static void DeleteSave()
        {
            System.IO.File.Delete(GameData.SavePath);
        }

        // The balance as the save file holds it, loaded into the save data.
        public static void LoadBalance(int coins)
        {
            PlayerData data = GameData.Instance.m_PlayerData;
            data.m_Coins = coins;
            GameData.Instance.Save();
            data.m_Coins = 0;
            GameData.Instance.Load();
        }

        public static string CoinCounter()
        {
            return RunWorld.Find(GameSettings.CoinCounterName).GetComponent<ZolvaEngine.UI.Text>().text;
        }

        public static int Balance()
        {
            return GameData.Instance.m_PlayerData.m_Coins;
        }

        public static void SetBalance(int coins)
        {
            GameData.Instance.m_PlayerData.m_Coins = coins;
        }

        // A prop at (0, y, 0) with one motion script: "move", "revolve", "reverse-revolve", "sway",
        // "sway-step".
        public static void MakeProp(string name, string motion, float y)
        {
            GameObject prop = new GameObject(name);
            prop.transform.position = new Vector3(0f, y, 0f);
            prop.transform.parent = Course;
            switch (motion)
            {
            case "move":
            {
                Move move = prop.AddComponent<Move>();
                move.m_Delay = 0.2f;
                move.m_Speed = 1.5f;
                move.m_Distance = 0.6f;
                move.m_StartDelay = 0.1f;
                break;
            }
            case "revolve":
            case "reverse-revolve":
            {
                Revolve revolve = prop.AddComponent<Revolve>();
                revolve.m_Speed = 90f;
                revolve.m_Reverse = motion == "reverse-revolve";
                break;
            }
            default:
            {
                Sway sway = prop.AddComponent<Sway>();
                sway.m_Speed = 60f;
                sway.m_Angle = 30f;
                sway.m_StartDelay = 0.1f;
                sway.m_PingPong = motion == "sway";
                break;
            }
            }
        }

        public static bool PropExists(string name)
        {
            return RunWorld.Find(name) != null;
        }

        // The tweens a prop's motion hands the kit, read before any frame has advanced them: the
        // prop is made, its motion started at once, and the prop removed again. "light" starts the
        // backdrop's wander, "coin" a thrown coin.
        public static string KitArguments(string motion)
        {
            GameObject prop;
            if (motion == "light")
            {
                prop = new GameObject("Wanderer");
                GameObject light = RunWorld.Find(GameSettings.FirstLightName);
                LightMotion wander = prop.AddComponent<LightMotion>();
                wander.m_Light = light;
                wander.Wander(light);
                string text = RunWorld.Tweens(light) + ((RunWorld.TweenParameter(light) as GameObject) == light ? " params=light" : "");
                foreach (Component tween in light.GetComponents<HashTweenKit.HashTweenMotion>())
                    Object.DestroyImmediate(tween);
                Object.DestroyImmediate(prop);
                return text;
            }
            if (motion == "coin")
            {
                prop = Object.Instantiate(Controller.m_ScoreLinePrefab.GetComponent<ScoreLine>().m_CoinPrefab);
                prop.transform.position = new Vector3(2f, 3f, 0f);
            }
            else
            {
                MakeProp("Prop", motion, 0f);
                prop = RunWorld.Find("Prop");
            }
            if (motion == "move")
                prop.GetComponent<Move>().BeginMotion();
            else if (motion.StartsWith("sway"))
                prop.GetComponent<Sway>().Swing();
            else
                prop.SendMessage("Start", null, SendMessageOptions.RequireReceiver);
            string tweens = RunWorld.Tweens(prop);
            Object.DestroyImmediate(prop);
            return tweens;
        }

        public static float PropAngle(string name)
        {
            return RunWorld.Find(name).transform.localRotation.eulerAngles.z;
        }

        public static string LightTweens()
        {
            return RunWorld.Tweens(RunWorld.Find(GameSettings.FirstLightName));
        }

        public static void StartLightMotion()
        {
            RunWorld.Find(GameSettings.BackdropName).AddComponent<LightMotion>().m_Light = RunWorld.Find(GameSettings.FirstLightName);
        }

        // The segments' heights from A to C, and the backdrop's top.
        public static string Backdrop()
        {
            Background background = RunWorld.Find(GameSettings.BackdropName).GetComponent<Background>();
            return RunWorld.Text(background.m_SegmentA.transform.position) + " " + RunWorld.Text(background.m_SegmentB.transform.position) + " " +
                   RunWorld.Text(background.m_SegmentC.transform.position) + " top=" + RunWorld.Text(background.m_Top);
        }

        public static void ResetBackdrop()
        {
            RunWorld.Find(GameSettings.BackdropName).GetComponent<Background>().Reset();
        }

        public static void SetThemes(int count)
        {
            RunWorld.Find(GameSettings.BackdropName).GetComponent<Background>().m_Themes = new Sprite[count];
        }

        public static void ApplyTheme(int theme)
        {
            RunWorld.Find(GameSettings.BackdropName).GetComponent<Background>().ApplyTheme(theme);
        }

        public static void SetLights(float r, float g, float b)
        {
            RunWorld.Find(GameSettings.FirstLightName).GetComponent<Light>().color = new Color(r, g, b);
            RunWorld.Find(GameSettings.SecondLightName).GetComponent<Light>().color = new Color(r, g, b);
        }

        // The two lights' colours as bytes.
        public static string Lights()
        {
            return LightText(GameSettings.FirstLightName) + " " + LightText(GameSettings.SecondLightName);
        }

        static string LightText(string name)
        {
            Color colour = RunWorld.Find(name).GetComponent<Light>().color;
            return Number(Mathf.RoundToInt(colour.r * 255f)) + "," + Number(Mathf.RoundToInt(colour.g * 255f)) + "," +
                   Number(Mathf.RoundToInt(colour.b * 255f));
        }

        // Moves the coin counter's target up, as the climbing camera carries it during a run.
        public static void RaiseCoinTarget(float dy)
        {
            RunWorld.Find(GameSettings.CoinTargetName).transform.position += new Vector3(0f, dy, 0f);
        }

        public static void SetCameraY(float y)
        {
            Transform camera = Camera.main.transform;
            camera.position = new Vector3(camera.position.x, y, camera.position.z);
        }
    }
}
